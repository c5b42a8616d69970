/*
 * Supplies the core types and the module's export mark for public declarations.
 */
#pragma once
#include "CoreTypes.h"
#define SOUNDFIELDDECODERDESIGN_API VY_EXPORT
