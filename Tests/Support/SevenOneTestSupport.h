// Helpers for the tests of the 7.1 decode path.
#pragma once

#include "DecoderTestSupport.h"
#include "Reference/RotationReference.h"
#include "Reference/SevenOneReference.h"
#include "SoundFieldDecoder.h"

#include <algorithm>
#include <vector>

namespace TestSupport
{
	// The 7.1 path's target for orientation Q: the built virtual speaker gains rotated by the
	// angles (180 − X, −Y, Z) of Q's Euler vector, each rounded to single precision, written
	// into Out (36 gains); no allocation once Out holds that many.
	inline void RotatedVirtualGains(const AlignedFloatBuffer& VirtualGains, const Vy::Math::TQuat<double>& Q,
		std::vector<float>& Out)
	{
		const auto Euler = Q.Euler();
		const auto Matrix = Reference::FoaMatrixFromDegrees(
			180.0f - static_cast<float>(Euler.X), -static_cast<float>(Euler.Y), static_cast<float>(Euler.Z));
		Out.assign(VirtualGains.GetData(), VirtualGains.GetData() + VirtualGains.Num());
		for (size_t Row = 0; Row + 4 <= Out.size(); Row += 4)
		{
			const auto Rotated = Reference::Apply(Matrix, Out.data() + Row);
			std::copy(Rotated.begin(), Rotated.end(), Out.begin() + Row);
		}
	}

	inline std::vector<float> RotatedGains(const AlignedFloatBuffer& VirtualGains, const Vy::Math::TQuat<double>& Q)
	{
		std::vector<float> Gains;
		RotatedVirtualGains(VirtualGains, Q, Gains);
		return Gains;
	}

	inline std::vector<float> Deltas(const std::vector<float>& Start, const std::vector<float>& Target, int NumFrames)
	{
		std::vector<float> Result(Start.size());
		for (size_t Index = 0; Index < Start.size(); ++Index)
		{
			Result[Index] = (Target[Index] - Start[Index]) / static_cast<float>(NumFrames);
		}
		return Result;
	}

	// Frames of a first-order plane wave from straight ahead: channels 0 and 3 equal to 1.
	inline std::vector<float> FromAhead(int NumFrames, int NumChannels = 4)
	{
		std::vector<float> Samples(static_cast<size_t>(NumFrames) * NumChannels, 0.0f);
		for (int Frame = 0; Frame < NumFrames; ++Frame)
		{
			Samples[Frame * NumChannels + 0] = 1.0f;
			Samples[Frame * NumChannels + 3] = 1.0f;
		}
		return Samples;
	}
}
