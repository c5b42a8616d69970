// Helpers of the reliability tests: orientation walks, finiteness and magnitudes (random audio,
// rotations and the 7.1 path's target gains come from the shared test support).
#pragma once

#include "AmbisonicsSoundfieldBuffer.h"
#include "DecoderTestSupport.h"
#include "Math/Quat.h"
#include "Reference/SevenOneReference.h"
#include "SevenOneTestSupport.h"

#include <cmath>
#include <random>
#include <vector>

namespace TestSupport
{
	using FQuat = Vy::Math::TQuat<double>;

	inline bool AllFinite(const float* Data, int64 Num)
	{
		for (int64 Index = 0; Index < Num; ++Index)
		{
			if (!std::isfinite(Data[Index]))
			{
				return false;
			}
		}
		return true;
	}

	inline bool AllFinite(const AlignedFloatBuffer& Buffer)
	{
		return AllFinite(Buffer.GetData(), Buffer.Num());
	}

	inline float MaxAbs(const AlignedFloatBuffer& Buffer)
	{
		float Max = 0.0f;
		for (int32 Index = 0; Index < Buffer.Num(); ++Index)
		{
			Max = std::fmax(Max, std::fabs(Buffer.GetData()[Index]));
		}
		return Max;
	}

	using Reference::Multiply;

	inline FQuat Normalised(const FQuat& Q)
	{
		const double Length = std::sqrt(Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W);
		return {Q.X / Length, Q.Y / Length, Q.Z / Length, Q.W / Length};
	}

	// An orientation that wanders: every step turns by a few degrees about a random axis, and
	// now and then jumps to an unrelated orientation, so that every block sees a new one.
	class FOrientationWalk
	{
	public:
		explicit FOrientationWalk(unsigned Seed) : Random(Seed) {}

		FQuat Next()
		{
			std::normal_distribution<double> Normal;
			if (std::uniform_int_distribution<int>(0, 63)(Random) == 0)
			{
				Current = Normalised({Normal(Random), Normal(Random), Normal(Random), Normal(Random)});
				return Current;
			}
			double X = Normal(Random), Y = Normal(Random), Z = Normal(Random);
			const double Length = std::sqrt(X * X + Y * Y + Z * Z);
			const double Degrees = std::uniform_real_distribution<double>(0.5, 6.0)(Random);
			Current = Normalised(Multiply(AxisAngle(X / Length, Y / Length, Z / Length, Degrees), Current));
			return Current;
		}

	private:
		std::mt19937 Random;
		FQuat Current = FQuat::Identity;
	};
}
