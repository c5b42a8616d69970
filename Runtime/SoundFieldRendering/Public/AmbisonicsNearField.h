// Near-field filters of ambisonics: the per-degree response of a point source at distance r,
// encoded for a playback array of radius R (the decoder's speakers), after J. Daniel, "Spatial
// sound encoding including near field effect: Introducing distance coding filters and a viable,
// new ambisonic format", AES 23rd International Conference, 2003.
//
// Degree l's filter is H_l(ω) = F_l(ωr/c) / F_l(ωR/c), F_l(x) = Σ_{n=0..l} (l+n)! / ((l−n)! n!)
// · (−j / 2x)^n. With the reverse Bessel polynomial θ_l (monic, roots ρ_i) it is
// H_l(s) = Π_i (s − ρ_i·c/r) / (s − ρ_i·c/R): 1 at high frequencies, (R/r)^l at low ones. The
// filters here are that product through the bilinear transform, a real root as a first-order
// section and each pair of complex roots as a second-order one.
//  - r = +∞ (a plane wave) gives the compensation of a decoder's speakers at distance R: zeros
//    at s = 0, no gain at 0 Hz.
//  - r < R boosts low frequencies by (R/r)^l, which grows without bound as r falls: the boost
//    is capped at MaxNearFieldBoostDb per degree, by designing for max(r, R·10^(−cap/20l)).
//  - c is SpeedOfSound, 343 m/s (dry air at 20 °C).
// Degree 0 has no filter. Everything here is real-time safe: no allocation, no lock, any thread.
#pragma once

#include "AmbisonicsFormat.h"
#include "SoundFieldRenderingApi.h"

namespace SoundFieldRendering
{
	inline constexpr double SpeedOfSound = 343.0;

	// The largest low-frequency boost of one degree's filter for a source inside R.
	inline constexpr double MaxNearFieldBoostDb = 24.0;

	// One section in transposed direct form II, single precision, never fused:
	// y = B0·x + S1;  S1 ← (B1·x − A1·y) + S2;  S2 ← B2·x − A2·y.
	// A first-order section has B2 = A2 = 0.
	struct FFilterSection
	{
		float B0 = 1.0f;
		float B1 = 0.0f;
		float B2 = 0.0f;
		float A1 = 0.0f;
		float A2 = 0.0f;
	};

	// A cascade of up to three sections: degree l has (l + 1) / 2 of them (the first-order one
	// first when l is odd).
	struct FNearFieldSections
	{
		static constexpr int32 MaxSections = 3;
		int32 NumSections = 0;
		FFilterSection Sections[MaxSections];
	};

	// Designs degree Degree's filter (0 to 5) for a source at SourceDistance metres (> 0, or
	// +∞) against ReferenceRadius metres (> 0, finite) at SampleRate Hz. Returns false, with no
	// sections, for a degree outside 0 to 5, a reference radius that is not finite and above 0,
	// a source distance that is NaN or not above 0, or a sample rate that is not finite and
	// above 0. Reports nothing: the callers report in their own terms.
	SOUNDFIELDRENDERING_API bool DesignNearFieldSections(int32 Degree, double SourceDistance, double ReferenceRadius,
		double SampleRate, FNearFieldSections& OutSections);

	// Degree l's filter at every channel of an interleaved block of order 0 to 5 (ACN,
	// (order + 1)² samples a frame), keeping its state from block to block. Channel 0 passes
	// through unchanged. For a decoder's near-field compensation: Set(Order, +∞, R, Rate).
	// Real-time: Set, Process and Reset allocate nothing and take no lock; one thread at a time.
	class SOUNDFIELDRENDERING_API FAmbisonicsNearFieldFilter
	{
	public:
		static constexpr int32 MaxChannels = MaxAmbisonicChannels;

		// Designs the filters; the state is kept, so a moving source or a new radius goes on
		// without a restart. On bad arguments (as DesignNearFieldSections, or an order outside 0
		// to 5) reports "NearField.Set(Order, SourceDistance, ReferenceRadius, SampleRate)",
		// returns false and keeps the filters it had.
		bool Set(int32 Order, double SourceDistance, double ReferenceRadius, double SampleRate);

		// Filters NumFrames frames of GetNumChannels() samples in place. Before any successful
		// Set (order 0) every channel passes through.
		void Process(float* Samples, int32 NumFrames);

		// Clears the state (silence in, silence out from here on).
		void Reset();

		int32 GetNumChannels() const { return NumChannels; }
		int32 GetNumSections() const { return NumSections; }

	private:
		int32 NumChannels = 1;
		int32 NumSections = 0;
		// [section][B0 B1 B2 A1 A2][channel] and [section][S1 S2][channel]; identity sections
		// fill the degrees and channel 0 that have fewer than NumSections.
		float Coefficients[FNearFieldSections::MaxSections * 5 * MaxChannels] = {};
		float State[FNearFieldSections::MaxSections * 2 * MaxChannels] = {};
	};
}
