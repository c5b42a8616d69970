// The listener's direction from an orientation quaternion, shared by the encoder and decoders.
#pragma once

#include "Math/Quat.h"

namespace SoundFieldRendering
{
	// Double-precision radians. Azimuth = atan2(F.y, F.x) and PolarAngle = acos(F.z / |F|) of
	// the rotated forward vector F; the identity gives (0, π/2).
	struct FListenerAngles
	{
		double Azimuth;
		double PolarAngle;
	};

	// Rotates the forward vector (1, 0, 0) by Q as it is, without normalising Q, in the order
	// of operations that stored data and peers rely on. A ratio that is not a number (a zero
	// quaternion, NaN components) counts as 1, giving a polar angle of 0.
	FListenerAngles ComputeListenerAngles(const Vy::Math::TQuat<double>& Q);

	// Degrees to radians: π/180 rounded to single precision, applied as a float product.
	inline constexpr float DegreesToRadians = 0.017453292f;
	// π/2 rounded to single precision and widened (not the double π/2).
	inline constexpr double HalfPiSingle = 1.5707963705062866;
}
