/*
 * Converts azimuths in degrees between the counter-clockwise and clockwise senses by negating and
 * wrapping: clockwise 270 becomes −270, then 90.
 */
#include "DirectionConventions.h"

#include <cmath>

double ToClockwiseAzimuthInFullTurn(double CounterClockwiseAzimuth)
{
	const double Clockwise = std::fmod(-CounterClockwiseAzimuth, 360.0);
	// Adding 0.0 turns a −0 from fmod into +0.
	return Clockwise < 0.0 ? Clockwise + 360.0 : Clockwise + 0.0;
}

double ToCounterClockwiseAzimuthInHalfTurn(double ClockwiseAzimuth)
{
	double CounterClockwise = std::fmod(-ClockwiseAzimuth, 360.0);
	CounterClockwise += CounterClockwise <= -180.0 ? 360.0 : CounterClockwise > 180.0 ? -360.0 : 0.0;
	return CounterClockwise + 0.0;
}
