// Directions as they cross the module's and its libraries' boundaries: one type for each
// convention, named for it, and the one place that turns degrees of one convention into the
// other's.
#pragma once

#include "SoundFieldRenderingApi.h"

// Degrees, azimuth clockwise seen from above (0 ahead, 90 right), elevation up from the
// horizontal plane: speakers, panning and the program's options.
struct FClockwiseDegrees
{
	float Azimuth = 0.0f;
	float Elevation = 0.0f;

	bool operator==(const FClockwiseDegrees&) const = default;
};

// Degrees, azimuth counter-clockwise seen from above (90 left), elevation up: SOFA sets and
// the IEM/SPARTA JSON and AmbDec layout files.
struct FCounterClockwiseDegrees
{
	float Azimuth = 0.0f;
	float Elevation = 0.0f;

	bool operator==(const FCounterClockwiseDegrees&) const = default;
};

// Radians in double in the AmbiX frame (x ahead, y left, z up): the azimuth atan2(y, x),
// counter-clockwise from x, and the polar angle down from z (π/2 on the horizon). The
// listener's direction, from the rotated forward vector; an unturned listener has (0, π/2).
struct FAmbixRadians
{
	double Azimuth;
	double PolarAngle;
};

// The same direction counted the other way round: the azimuth negated (exact, in any range),
// the elevation as it is.
constexpr FCounterClockwiseDegrees ToCounterClockwise(const FClockwiseDegrees& Direction)
{
	return FCounterClockwiseDegrees{-Direction.Azimuth, Direction.Elevation};
}

constexpr FClockwiseDegrees ToClockwise(const FCounterClockwiseDegrees& Direction)
{
	return FClockwiseDegrees{-Direction.Azimuth, Direction.Elevation};
}

// The layout files' azimuths, in double, turned and brought into one turn. Both negate and
// reduce modulo 360 in double (exact); the one addition or subtraction of 360 that brings the
// remainder into range is the only rounding, and the result is never −0. Pure functions.

// A counter-clockwise azimuth as the clockwise one in [0, 360]: 360 only where a tiny negative
// remainder plus 360 rounds to it (or, rounded to float afterwards, one within half a float
// step below 360).
SOUNDFIELDRENDERING_API double ToClockwiseAzimuthInFullTurn(double CounterClockwiseAzimuth);

// A clockwise azimuth as the counter-clockwise one in (−180, 180]. From a float azimuth the
// result is a float value too.
SOUNDFIELDRENDERING_API double ToCounterClockwiseAzimuthInHalfTurn(double ClockwiseAzimuth);
