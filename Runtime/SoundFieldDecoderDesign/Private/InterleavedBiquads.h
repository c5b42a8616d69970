// One biquad per channel of interleaved frame-major blocks, all sharing their poles (the bands
// and shelves of one crossover): direct form I, each channel on its own, so the channels of a
// frame run side by side in vector lanes. Coefficients and state in double precision: a double pole near z = 1 (a crossover of a few hundred hertz) feeds
// single-precision rounding back until it reaches 10⁻⁶ of the signal; samples in and out are
// single precision.
#pragma once

#include "PhaseMatchedCrossover.h"
#include "CoreTypes.h"

#include <vector>

class FInterleavedBiquads
{
public:
	// One set of numerator coefficients per channel, each symmetric (B2 = B0, as every band and
	// shelf of a phase-matched crossover has; B2 is not read); the poles of the first are
	// everyone's. Clears the state. Allocates.
	void Set(const std::vector<FBiquadCoefficients>& PerChannel);
	// Clears the state. No allocation.
	void Reset();

	int32 GetNumChannels() const { return static_cast<int32>(History.size() / 4); }

	// Filters NumFrames frames of GetNumChannels() samples from In to Out (which may be In).
	// The channel counts of orders 1 to 5 only (4 to 36); any other leaves Out alone. No
	// allocation.
	void Process(const float* In, float* Out, int32 NumFrames);

private:
	std::vector<double> Numerators; // B0, B1: one run of channels each
	std::vector<double> History; // x[n−1], x[n−2], y[n−1], y[n−2], one run of channels each
	double A1 = 0.0;
	double A2 = 0.0;
};
