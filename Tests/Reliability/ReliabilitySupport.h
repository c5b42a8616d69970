// Helpers shared by the reliability tests: blocks of random audio written in place, orientation
// walks, finiteness and the 7.1 path's rotated target gains.
#pragma once

#include "AmbisonicsSoundfieldBuffer.h"
#include "Math/Quat.h"
#include "Reference/RotationReference.h"

#include <cmath>
#include <random>
#include <vector>

namespace Reliability
{
	using FQuat = Vy::Math::TQuat<double>;

	// Overwrites the samples of Buffer with values in [−1, 1] without touching its storage.
	inline void FillRandom(AlignedFloatBuffer& Buffer, std::mt19937& Random)
	{
		std::uniform_real_distribution<float> Sample(-1.0f, 1.0f);
		float* Data = Buffer.GetData();
		for (int32 Index = 0; Index < Buffer.Num(); ++Index)
		{
			Data[Index] = Sample(Random);
		}
	}

	inline AlignedFloatBuffer RandomBuffer(int32 NumSamples, std::mt19937& Random)
	{
		AlignedFloatBuffer Buffer;
		Buffer.AddZeroed(NumSamples);
		FillRandom(Buffer, Random);
		return Buffer;
	}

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

	// A turn of Degrees about the unit axis (X, Y, Z).
	inline FQuat AxisAngle(double X, double Y, double Z, double Degrees)
	{
		const double Half = Degrees * 3.14159265358979323846 / 360.0;
		const double S = std::sin(Half);
		return {X * S, Y * S, Z * S, std::cos(Half)};
	}

	inline FQuat Multiply(const FQuat& B, const FQuat& A)
	{
		return {B.W * A.X + B.X * A.W + B.Y * A.Z - B.Z * A.Y, B.W * A.Y - B.X * A.Z + B.Y * A.W + B.Z * A.X,
			B.W * A.Z + B.X * A.Y - B.Y * A.X + B.Z * A.W, B.W * A.W - B.X * A.X - B.Y * A.Y - B.Z * A.Z};
	}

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

	// The 7.1 path's target for orientation Q: the built virtual speaker gains rotated by the
	// angles (180 − X, −Y, Z) of Q's Euler vector, each rounded to single precision, written
	// into Out (36 gains) without allocating.
	inline void RotatedVirtualGains(const AlignedFloatBuffer& VirtualGains, const FQuat& Q, std::vector<float>& Out)
	{
		const auto Euler = Q.Euler();
		const auto Matrix = Reference::FoaMatrixFromDegrees(
			180.0f - static_cast<float>(Euler.X), -static_cast<float>(Euler.Y), static_cast<float>(Euler.Z));
		Out.assign(VirtualGains.GetData(), VirtualGains.GetData() + VirtualGains.Num());
		for (size_t Row = 0; Row + 4 <= Out.size(); Row += 4)
		{
			const auto Rotated = Reference::Apply(Matrix, Out.data() + Row);
			for (int Channel = 0; Channel < 4; ++Channel)
			{
				Out[Row + Channel] = Rotated[Channel];
			}
		}
	}
}
