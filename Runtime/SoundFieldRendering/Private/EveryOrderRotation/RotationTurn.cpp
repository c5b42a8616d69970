/*
 * Describes a block's turn at constant speed and divides it into segments. A turn is made once
 * from two unit quaternions and then evaluated at any fraction, while its speed decides the
 * segment length, for which a table built at compile time gives the blend fractions.
 */
#include "EveryOrderRotation/RotationTurn.h"

#include "EveryOrderRotation/RotationQuaternion.h"

#include <cmath>

namespace SoundFieldRendering
{
	namespace
	{
		using FQuat = Vy::Math::TQuat<double>;
	}

	FTurn MakeTurn(const FQuat& Start, const FQuat& End)
	{
		// The difference End ⊗ Start⁻¹, taken with a non-negative scalar part: the shorter way.
		FQuat Difference = Multiply(End, FQuat(-Start.X, -Start.Y, -Start.Z, Start.W));
		if (Difference.W < 0.0)
		{
			Difference = FQuat(-Difference.X, -Difference.Y, -Difference.Z, -Difference.W);
		}
		const double Sine = std::sqrt(Difference.X * Difference.X + Difference.Y * Difference.Y + Difference.Z * Difference.Z);
		// The z axis stands in when there is no turn and dividing by Sine is impossible.
		FTurn Turn{Start, {0.0, 0.0, 1.0}, 2.0 * std::atan2(Sine, Difference.W)};
		if (Sine > 0.0)
		{
			Turn.Axis[0] = Difference.X / Sine;
			Turn.Axis[1] = Difference.Y / Sine;
			Turn.Axis[2] = Difference.Z / Sine;
		}
		return Turn;
	}

	FQuat OrientationAlong(const FTurn& Turn, double Fraction)
	{
		const double Half = 0.5 * Turn.Angle * Fraction;
		const double Sine = std::sin(Half);
		const FQuat Step(Turn.Axis[0] * Sine, Turn.Axis[1] * Sine, Turn.Axis[2] * Sine, std::cos(Half));
		return Multiply(Step, Turn.Start);
	}

	int32 SegmentSpan(double RadiansPerFrame, int32 MaxFrames, double MaxStepRadians)
	{
		int32 Span = MaxFrames;
		// With 256 frames, 0.001 radians per frame and a limit of 0.1, the span halves to 128
		// (0.128), then to 64 (0.064), which fits.
		while (Span > 1 && Span * RadiansPerFrame > MaxStepRadians)
		{
			Span /= 2;
		}
		return Span;
	}

	namespace
	{
		// Every segment length's fractions one after another, the length K's from K − 1 on.
		constexpr int32 MostSegmentFrames = 256;
		struct FFractionTable
		{
			// Lengths 1, 2, 4 … 256 add up to 511 values; the last 16 are zero padding.
			float Values[2 * MostSegmentFrames - 1 + 16] = {};
		};
		constexpr FFractionTable MakeFractionTable()
		{
			FFractionTable Table;
			for (int32 Length = 1; Length <= MostSegmentFrames; Length *= 2)
			{
				for (int32 Frame = 0; Frame < Length; ++Frame)
				{
					// Length 4 fills elements 3 to 6 with 0, 0.25, 0.5 and 0.75.
					Table.Values[Length - 1 + Frame] = static_cast<float>(Frame) / static_cast<float>(Length);
				}
			}
			return Table;
		}
		constexpr FFractionTable FractionTable = MakeFractionTable();
	}

	const float* SegmentFractions(int32 NumFrames)
	{
		return FractionTable.Values + (NumFrames - 1);
	}
}
