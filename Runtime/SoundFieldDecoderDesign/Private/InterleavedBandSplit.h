// The phase-matched crossover on every channel of interleaved frame-major blocks, each channel's
// output its own mix of the bands. With P(z) = c (1 + z⁻¹) / (1 + a z⁻¹), c = (1 + a) / 2, the
// crossover's first-order low-pass, the low band is P² and the high band −(1 − P)²; a channel's
// output is Low · p2 + Once · p1 + Input · x, where p1 = P x and p2 = P p1 (a shelf of gains
// l and h is l · P² − h · (1 − P)²: (l − h) p2 + 2h p1 − h x).
//
// Single precision: a first-order section lets rounding grow only by 1 / (1 − a²) (about 10 at
// 400 Hz and 48 kHz), where a biquad of the same double pole grows it a thousandfold. Each
// channel on its own, so the channels of a frame run side by side in vector lanes.
#pragma once

#include "CoreTypes.h"

#include <vector>

// One channel's mix of the sections: out = Low · p2 + Once · p1 + Input · x.
struct FBandMix
{
	float Low = 0.0f;
	float Once = 0.0f;
	float Input = 0.0f;
};

class FInterleavedBandSplit
{
public:
	// The all-pass coefficient a of the crossover and one mix per channel. Clears the state.
	// Allocates.
	void Set(double AllPassCoefficient, const std::vector<FBandMix>& PerChannel);
	// Clears the state. No allocation.
	void Reset();

	int32 GetNumChannels() const { return static_cast<int32>(History.size() / 3); }

	// Filters NumFrames frames of GetNumChannels() samples from In to Out (which may be In).
	// The channel counts of orders 1 to 5 only (4 to 36); any other leaves Out alone. No
	// allocation.
	void Process(const float* In, float* Out, int32 NumFrames);

private:
	float Pole = 0.0f; // a
	float Gain = 0.0f; // c
	std::vector<float> Mixes; // Low, Once, Input: one run of channels each
	std::vector<float> History; // x[n−1], p1[n−1], p2[n−1]: one run of channels each
};
