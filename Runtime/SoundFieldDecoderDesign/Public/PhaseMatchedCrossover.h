// The band split of a dual-band decoder, after Heller, Lee and Benjamin, "Is My Decoder
// Ambisonic?", AES 125th Convention, 2008: a second-order low-pass and a second-order high-pass
// with the same double pole (a Linkwitz-Riley pair of order 2), the high band inverted. The two
// bands are then in phase at every frequency and their sum is the first-order all-pass
// (a + z⁻¹) / (1 + a z⁻¹): flat in magnitude, so a field passed through both bands and added
// back keeps its spectrum. Made by the bilinear transform, prewarped so that each band is at
// −6 dB at the crossover frequency. With P = (1 + a) / 2 · (1 + z⁻¹) / (1 + a z⁻¹), the low band
// is P² and the high band −(1 − P)², which is how FDualBandDecoder runs them.
//
// Pure functions of their arguments: no allocation, any thread.
#pragma once

#include "DecoderDesignApi.h"

// y[n] = B0 x[n] + B1 x[n−1] + B2 x[n−2] − A1 y[n−1] − A2 y[n−2].
struct FBiquadCoefficients
{
	double B0 = 1.0;
	double B1 = 0.0;
	double B2 = 0.0;
	double A1 = 0.0;
	double A2 = 0.0;
};

struct FPhaseMatchedCrossover
{
	FBiquadCoefficients Low;
	FBiquadCoefficients High; // inverted: Low + High is the all-pass
	double AllPassCoefficient = 0.0; // a of the sum (a + z⁻¹) / (1 + a z⁻¹)
};

// The crossover at CrossoverHz for SampleRate. The frequency must lie strictly between 0 and
// half the sample rate (IsUsableCrossover); anything else gives the all-pass of a = 0 split
// into nothing (both bands zero).
SOUNDFIELDDECODERDESIGN_API FPhaseMatchedCrossover MakePhaseMatchedCrossover(double CrossoverHz, double SampleRate);
SOUNDFIELDDECODERDESIGN_API bool IsUsableCrossover(double CrossoverHz, double SampleRate);
