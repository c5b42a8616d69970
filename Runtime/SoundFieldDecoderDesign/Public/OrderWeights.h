// Per-order weights of an ambisonic decoder: one factor for every degree n from 0 to the order,
// applied to all 2n + 1 channels of that degree.
#pragma once

#include "DecoderDesignApi.h"

#include <vector>

enum class EOrderWeighting
{
	// The module's direct decode: SN3D harmonics of each speaker applied to SN3D signals, which
	// is the textbook decoder weighted by 1 / (2n + 1). Only meaningful for the sampling decoder.
	Module,
	// All degrees alike (the plain mode-matching or sampling decoder).
	Basic,
	// Largest energy-vector length: g_n = P_n(cos(137.9° / (N + 1.51))).
	MaxRe,
	// No negative lobes: g_n = N! (N + 1)! / ((N + n + 1)! (N − n)!).
	InPhase,
};

// "module", "basic", "max-re", "in-phase".
SOUNDFIELDDECODERDESIGN_API const char* GetOrderWeightingName(EOrderWeighting Weighting);

// Order + 1 weights, degree 0 first. Module gives 1 / (2n + 1). An order below 0 gives none.
// Allocates; not for the audio thread.
SOUNDFIELDDECODERDESIGN_API std::vector<double> ComputeOrderWeights(EOrderWeighting Weighting, int32 Order);
