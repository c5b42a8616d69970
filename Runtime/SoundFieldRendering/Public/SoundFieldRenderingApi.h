/*
 * Defines the export marker carried by the module's public declarations.
 */
#pragma once
#include "CoreTypes.h"
#define SOUNDFIELDRENDERING_API VY_EXPORT
