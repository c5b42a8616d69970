// Quadrature weights for a measurement grid laid out in elevation rings, as HRTF sets are.
#pragma once

#include "HrtfSet.h"

#include <vector>

// Each direction's share of the sphere: the directions of one elevation (to 0.01°) split the
// band between the midpoints to the neighbouring rings equally; the highest and lowest rings'
// bands end at the poles when they are the poles, else half a ring spacing beyond. The weights
// add up to the area the grid covers (4π for a full sphere).
std::vector<double> ComputeRingQuadratureWeights(const std::vector<FCounterClockwiseDegrees>& Directions);
