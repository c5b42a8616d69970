/*
 * Defines the interface's virtual destructor out of line, in this library.
 */
#include "Modules/ModuleInterface.h"

IEngineModule::~IEngineModule() = default;
