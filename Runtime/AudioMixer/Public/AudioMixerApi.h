/*
 * Gives this module its own name for the shared export marker.
 */
#pragma once
#include "CoreTypes.h"
#define AUDIOMIXER_API VY_EXPORT
