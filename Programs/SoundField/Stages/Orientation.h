// Listener orientations as the soundfield pipeline hands them to the module: quaternions whose
// rotator angles (TQuat::Euler) are the roll, pitch and yaw given in degrees.
#pragma once

#include "Math/Quat.h"

// Degrees. Yaw turns towards the right (the direction in which azimuths grow), pitch tilts
// the forward axis up, roll turns about the forward axis.
struct FOrientation
{
	double Yaw = 0.0;
	double Pitch = 0.0;
	double Roll = 0.0;
};

// The unit quaternion yaw ∘ pitch ∘ roll, so that Euler() gives back (Roll, Pitch, Yaw) for
// pitches within ±90°. No allocation; any thread.
Vy::Math::TQuat<double> MakeRotation(const FOrientation& Orientation);

// An orientation that moves linearly, angle by angle, from Start at the first frame of a file
// to End at its end.
struct FOrientationPath
{
	FOrientation Start;
	FOrientation End;

	// The orientation at Fraction (0 at the start, 1 at the end) of the file.
	FOrientation At(double Fraction) const;
	bool IsTurning() const { return Start.Yaw != End.Yaw || Start.Pitch != End.Pitch || Start.Roll != End.Roll; }
	Vy::Math::TQuat<double> RotationAt(double Fraction) const { return MakeRotation(At(Fraction)); }
};
