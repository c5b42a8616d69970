// Orientations handed to the rotations: checked, normalised, and the turn between two of them.
#pragma once

#include "Math/Quat.h"

namespace SoundFieldRendering
{
	// Whether Q is a unit quaternion to within 1e-4 of length: finite components, and
	// |Q.X² + Q.Y² + Q.Z² + Q.W² − 1| ≤ 2e-4.
	bool IsUnitQuaternion(const Vy::Math::TQuat<double>& Q);

	// Q normalised; a zero quaternion, or one with a component that is not finite, gives the
	// identity. Reports "IsUnitQuaternion(Rotation)" and returns false when Q is not a unit
	// quaternion.
	bool ToUnitQuaternion(const Vy::Math::TQuat<double>& Rotation, Vy::Math::TQuat<double>& OutUnit);

	// The shortest turn from one unit quaternion to another: about the unit Axis by Angle
	// (0 to π radians), so that End = turn(Axis, Angle) ⊗ Start as a rotation (End or −End).
	struct FTurn
	{
		Vy::Math::TQuat<double> Start;
		double Axis[3];
		double Angle;
	};

	FTurn MakeTurn(const Vy::Math::TQuat<double>& Start, const Vy::Math::TQuat<double>& End);

	// The orientation at Fraction (0 at Start, 1 at End) of the turn: slerp, at constant speed
	// about a fixed axis. A unit quaternion.
	Vy::Math::TQuat<double> OrientationAlong(const FTurn& Turn, double Fraction);

	// A ⊗ B: the rotation B, then A.
	Vy::Math::TQuat<double> Multiply(const Vy::Math::TQuat<double>& A, const Vy::Math::TQuat<double>& B);
}
