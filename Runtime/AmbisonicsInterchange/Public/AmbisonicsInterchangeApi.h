/*
 * Defines the export mark carried by the module's public functions and classes.
 */
#pragma once
#include "CoreTypes.h"
#define AMBISONICSINTERCHANGE_API VY_EXPORT
