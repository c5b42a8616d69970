/*
 * Gives this module its own name for the shared export marker.
 */
#pragma once
#include "CoreTypes.h"
#define AUDIOEXTENSIONS_API VY_EXPORT
