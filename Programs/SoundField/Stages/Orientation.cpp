#include "Orientation.h"

#include "AmbisonicsRotation.h"

#include <cmath>
#include <numbers>

namespace
{
	using FQuat = Vy::Math::TQuat<double>;

	// A turn of Degrees about one axis (0 = X, 1 = Y, 2 = Z), right-handed.
	FQuat AboutAxis(int Axis, double Degrees)
	{
		// Reduced first, so that no angle a double holds overflows on its way to radians.
		const double Half = std::fmod(Degrees, 360.0) * std::numbers::pi / 360.0;
		FQuat Result(0.0, 0.0, 0.0, std::cos(Half));
		(Axis == 0 ? Result.X : Axis == 1 ? Result.Y : Result.Z) = std::sin(Half);
		return Result;
	}

	double Blend(double From, double To, double Fraction)
	{
		return From + (To - From) * Fraction;
	}
}

Vy::Math::TQuat<double> MakeRotation(const FOrientation& Orientation)
{
	// In axes x ahead, y right, z up, a right-handed turn about z turns right, one about y lowers
	// the forward axis and one about x lowers the left ear, so pitch and roll turn the other way
	// (written 0 − angle so that no angle stays a positive zero).
	return Multiply(Multiply(AboutAxis(2, Orientation.Yaw), AboutAxis(1, 0.0 - Orientation.Pitch)),
		AboutAxis(0, 0.0 - Orientation.Roll));
}

Vy::Math::TQuat<double> FOrientationPath::FieldTurnAt(double Fraction) const
{
	const FQuat Head = ListenerHeadInFieldAxes(RotationAt(Fraction));
	return FQuat(-Head.X, -Head.Y, -Head.Z, Head.W);
}

FOrientation FOrientationPath::At(double Fraction) const
{
	return FOrientation{Blend(Start.Yaw, End.Yaw, Fraction), Blend(Start.Pitch, End.Pitch, Fraction),
		Blend(Start.Roll, End.Roll, Fraction)};
}
