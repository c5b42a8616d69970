// Air absorption as two second-order sections per source: the attenuation of ISO 9613-1
// ("Acoustics — Attenuation of sound during propagation outdoors — Part 1: Calculation of the
// absorption of sound by the atmosphere", 1993) at 20 °C, 50 % relative humidity and 101.325
// kPa, over a distance.
#pragma once

#include "AmbisonicsNearField.h"
#include "SoundFieldRenderingApi.h"

namespace SoundFieldRendering
{
	// The standard's pure-tone attenuation coefficient at Frequency Hz, in dB per metre.
	SOUNDFIELDRENDERING_API double AirAttenuationDbPerMetre(double Frequency);

	// Sections fitted at a grid of distances, 8 a doubling from 1 m to the largest distance asked
	// for, and looked up between them. Each section is all-pole, 1 at 0 Hz:
	// (1 + a1 + a2) / (1 + a1·z⁻¹ + a2·z⁻²), its coefficients held inside the stability triangle
	// and to a1·(1 + a2) + 4|a2| ≤ 0, which makes its magnitude fall monotonically from 0 Hz to
	// half the sample rate. The fit (Nelder–Mead on the pole positions, warm-started from the
	// previous distance) minimises the fourth powers of the dB error at 41 frequencies from
	// 100 Hz to 10 kHz where the attenuation is under 12 dB, and asks at least 12 dB beyond.
	class SOUNDFIELDRENDERING_API FAirAbsorptionTable
	{
	public:
		static constexpr int32 MaxEntries = 128;
		static constexpr int32 StepsPerDoubling = 8;

		// Fits the table for SampleRate up to MaxDistance metres (clamped to 1 m … 2^15 m). Not
		// real-time: a few milliseconds of arithmetic, no allocation.
		void Prepare(double SampleRate, double MaxDistance);

		// The two sections for Distance metres (clamped to the table: below 1 m the 1 m filter,
		// whose attenuation is under 0.2 dB to 10 kHz), the coefficients of the two neighbouring
		// entries interpolated linearly in log distance. Real-time safe.
		void Lookup(double Distance, FFilterSection& First, FFilterSection& Second) const;

		int32 GetNumEntries() const { return NumEntries; }

	private:
		struct FEntry
		{
			double A1[2];
			double A2[2];
		};
		FEntry Entries[MaxEntries] = {};
		int32 NumEntries = 0;
	};
}
