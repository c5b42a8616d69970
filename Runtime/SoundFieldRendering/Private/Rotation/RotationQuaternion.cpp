/*
 * Normalises orientations and interpolates between two of them at constant angular speed. MakeTurn
 * reduces a pair to a start, an axis and an angle, which OrientationAlong evaluates at a fraction.
 * Neither renormalises, so both rely on unit input such as ToUnitQuaternion produces.
 */
#include "Rotation/RotationQuaternion.h"

#include "Misc/AssertionMacros.h"

#include <cmath>

namespace SoundFieldRendering
{
	namespace
	{
		using FQuat = Vy::Math::TQuat<double>;

		double SquaredLength(const FQuat& Q)
		{
			return Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W;
		}

		// Equals the inverse only for a unit quaternion.
		FQuat Conjugate(const FQuat& Q)
		{
			return FQuat(-Q.X, -Q.Y, -Q.Z, Q.W);
		}
	}

	bool IsUnitQuaternion(const FQuat& Q)
	{
		// A NaN or infinite component makes the difference NaN or infinite: not within.
		return std::abs(SquaredLength(Q) - 1.0) <= 2e-4;
	}

	bool ToUnitQuaternion(const FQuat& Rotation, FQuat& OutUnit)
	{
		// A failed check does not stop the normalisation: (0, 0, 0, 2) returns false yet yields
		// (0, 0, 0, 1).
		const bool bUnit = VY_CHECK(IsUnitQuaternion(Rotation));
		const double Length = std::sqrt(SquaredLength(Rotation));
		// Finite components whose squares overflow or all underflow to zero also end up as the
		// identity.
		if (!(Length > 0.0) || !std::isfinite(Length))
		{
			OutUnit = FQuat::Identity;
		}
		else
		{
			OutUnit = FQuat(Rotation.X / Length, Rotation.Y / Length, Rotation.Z / Length, Rotation.W / Length);
		}
		return bUnit;
	}

	FQuat Multiply(const FQuat& A, const FQuat& B)
	{
		return FQuat(A.W * B.X + A.X * B.W + A.Y * B.Z - A.Z * B.Y, A.W * B.Y - A.X * B.Z + A.Y * B.W + A.Z * B.X,
			A.W * B.Z + A.X * B.Y - A.Y * B.X + A.Z * B.W, A.W * B.W - A.X * B.X - A.Y * B.Y - A.Z * B.Z);
	}

	FTurn MakeTurn(const FQuat& Start, const FQuat& End)
	{
		// The difference End ⊗ Start⁻¹, taken with a non-negative scalar part: the shorter way.
		FQuat Difference = Multiply(End, Conjugate(Start));
		if (Difference.W < 0.0)
		{
			// Negating all four components keeps the rotation: 270° about z becomes 90° about −z.
			Difference = FQuat(-Difference.X, -Difference.Y, -Difference.Z, -Difference.W);
		}
		const double Sine = std::sqrt(Difference.X * Difference.X + Difference.Y * Difference.Y + Difference.Z * Difference.Z);
		// With both arguments non-negative, the angle stays within 0 to π. Equal orientations keep
		// the z axis as a placeholder, harmless at angle 0.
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
		// Quaternions hold half angles: a 90° turn at Fraction 0.5 gives 22.5° here, a 45°
		// rotation.
		const double Half = 0.5 * Turn.Angle * Fraction;
		const double Sine = std::sin(Half);
		const FQuat Step(Turn.Axis[0] * Sine, Turn.Axis[1] * Sine, Turn.Axis[2] * Sine, std::cos(Half));
		return Multiply(Step, Turn.Start);
	}
}
