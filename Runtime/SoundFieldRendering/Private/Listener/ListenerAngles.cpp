#include "Listener/ListenerAngles.h"

#include "GenericPlatform/GenericPlatformMath.h"

#include <cmath>

namespace SoundFieldRendering
{
	FAmbixRadians ComputeListenerAngles(const Vy::Math::TQuat<double>& Q)
	{
		const double X = Q.X;
		const double Y = Q.Y;
		const double Z = Q.Z;
		const double W = Q.W;

		// T = 2 (Q.xyz × forward); the zero terms stay so that infinities and NaNs propagate as
		// the full product would.
		const double Tx = 2.0 * (Y * 0.0 + Z * -0.0);
		const double Ty = 2.0 * (Z - X * 0.0);
		const double Tz = 2.0 * (X * 0.0 - Y);

		const double Fx = (Y * Tz - Z * Ty) + (W * Tx + 1.0);
		const double Fy = (Z * Tx - X * Tz) + (W * Ty + 0.0);
		const double Fz = (X * Ty - Y * Tx) + (W * Tz + 0.0);

		const double Ratio = Fz / std::sqrt(Fz * Fz + (Fx * Fx + Fy * Fy));
		// Written so that NaN falls through to 1.
		const double Clamped = Ratio < -1.0 ? -1.0 : (Ratio < 1.0 ? Ratio : 1.0);

		return FAmbixRadians{FGenericPlatformMath::Atan2(Fy, Fx), std::acos(Clamped)};
	}
}
