// The angle options of the command line, checked and reduced so that every value the program
// accepts gives finite output: an angle is reduced modulo 360 in double before anything else
// is done with it, and a value stored as float must fit one.
#pragma once

#include "Orientation.h"
#include "Panning.h"

#include <string>

// Empty when Text is a whole decimal number within the range of a double (one so tiny that it
// underflows counts as the nearest double, zero or subnormal); otherwise what is wrong with it.
std::string CheckNumberText(const std::string& Text);

// Degrees reduced modulo 360 (std::fmod, exact), sign kept: angles within ±360 are unchanged.
double ReduceDegrees(double Degrees);

// The orientation path from Start to End as the options give them: each start angle reduced,
// each end angle at its original distance from the start (a turn of 720° stays two turns).
// Throws FProgramError naming the option when that distance is not a finite double.
FOrientationPath MakeOrientationPath(const FOrientation& Start, const FOrientation& End);

// The direction path of a pan: the start azimuth reduced, the end azimuth at its original
// distance from it, both within the range where their float sums stay finite. Elevations are
// taken as they are (the options allow −90 to 90). Throws FProgramError when a sweep is too
// large for a float.
FDirectionPath MakeDirectionPath(double StartAzimuth, double StartElevation, double EndAzimuth, double EndElevation);
