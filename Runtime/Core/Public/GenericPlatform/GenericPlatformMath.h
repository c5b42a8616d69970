#pragma once

#include <cmath>

struct FGenericPlatformMath
{
	// atan2 in radians, the C library's.
	static double Atan2(double Y, double X) { return std::atan2(Y, X); }
	static float Atan2(float Y, float X) { return std::atan2(Y, X); }
};
