// Listener orientations as the soundfield pipeline hands them to the module: quaternions whose
// rotator angles (TQuat::Euler) are the roll, pitch and yaw given in degrees.
#pragma once

#include "Math/Quat.h"

// A listener's turn in degrees, each angle by the right-hand rule about one of the listener's
// axes ahead, right and down, taken yaw, then pitch, then roll: yaw about the down axis turns
// towards the right (the direction in which azimuths grow), pitch about the right axis looks up,
// roll about the axis ahead lowers the right ear (docs/SoundField.md has the table).
struct FOrientation
{
	double Yaw = 0.0;
	double Pitch = 0.0;
	double Roll = 0.0;
};

// The listener's orientation as the module's decoders take it (axes x ahead, y right, z up;
// AmbisonicsRotation.h): the unit quaternion of the turns about z by the yaw, about y by −pitch
// and about x by −roll, so that Euler() gives back (−Roll, Pitch, Yaw) for pitches within ±90°.
// No allocation; any thread.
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
	// The turn of the field that the listener at Fraction hears, in the rotator's convention.
	Vy::Math::TQuat<double> FieldTurnAt(double Fraction) const;
};
