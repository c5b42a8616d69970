/*
 * Defines the global engine pointer, null at start, and the audio device's destructor.
 */
#include "Engine.h"

FEngine* GEngine = nullptr;

FAudioDevice::~FAudioDevice() = default;
