/*
 * Gives this module's public classes and functions their export marking.
 */
#pragma once
#include "CoreTypes.h"
#define SIGNALPROCESSING_API VY_EXPORT
