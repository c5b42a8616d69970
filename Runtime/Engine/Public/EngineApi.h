/*
 * Gives the engine module's public classes and globals their export marking.
 */
#pragma once
#include "CoreTypes.h"
#define ENGINE_API VY_EXPORT
