/*
 * Checks and normalises quaternions so that callers can carry on with a usable orientation even
 * after a bad one is reported.
 */
#include "EveryOrderRotation/RotationQuaternion.h"

#include "Assertions/AssertionMacros.h"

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
	}

	bool IsUnitQuaternion(const FQuat& Q)
	{
		// A NaN or infinite component makes the difference NaN or infinite: not within.
		return std::abs(SquaredLength(Q) - 1.0) <= 2e-4;
	}

	bool ToUnitQuaternion(const FQuat& Rotation, FQuat& OutUnit)
	{
		const bool bUnit = VY_CHECK(IsUnitQuaternion(Rotation));
		const double Length = std::sqrt(SquaredLength(Rotation));
		// The negated test also catches NaN; isfinite catches squares that overflow to infinity.
		if (!(Length > 0.0) || !std::isfinite(Length))
		{
			OutUnit = FQuat::Identity;
		}
		else
		{
			// (0, 0, 0, 2) is reported, yet still becomes (0, 0, 0, 1).
			OutUnit = FQuat(Rotation.X / Length, Rotation.Y / Length, Rotation.Z / Length, Rotation.W / Length);
		}
		return bUnit;
	}
}
