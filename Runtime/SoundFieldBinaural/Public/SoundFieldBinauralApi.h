/*
 * Maps SOUNDFIELDBINAURAL_API to the platform's symbol export marker, for declarations that carry
 * it.
 */
#pragma once
#include "CoreTypes.h"
#define SOUNDFIELDBINAURAL_API VY_EXPORT
