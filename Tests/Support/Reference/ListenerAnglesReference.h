// The listener-angle step written out plainly, for tests that rebuild gains on their own.
#pragma once

#include "Math/Quat.h"

#include <cmath>
#include <utility>

namespace Reference
{
	// (azimuth, polar angle) in radians of the forward vector (1, 0, 0) rotated by Q as given.
	inline std::pair<double, double> ListenerAngles(const Vy::Math::TQuat<double>& Q)
	{
		const double Tx = 2.0 * (Q.Y * 0.0 + Q.Z * -0.0);
		const double Ty = 2.0 * (Q.Z - Q.X * 0.0);
		const double Tz = 2.0 * (Q.X * 0.0 - Q.Y);
		const double Fx = (Q.Y * Tz - Q.Z * Ty) + (Q.W * Tx + 1.0);
		const double Fy = (Q.Z * Tx - Q.X * Tz) + (Q.W * Ty + 0.0);
		const double Fz = (Q.X * Ty - Q.Y * Tx) + (Q.W * Tz + 0.0);
		double Ratio = Fz / std::sqrt(Fz * Fz + (Fx * Fx + Fy * Fy));
		if (std::isnan(Ratio))
		{
			Ratio = 1.0;
		}
		Ratio = Ratio < -1.0 ? -1.0 : (Ratio > 1.0 ? 1.0 : Ratio);
		return {std::atan2(Fy, Fx), std::acos(Ratio)};
	}

	inline constexpr float K = 0.017453292f;
	inline constexpr double H = 1.5707963705062866;
}
