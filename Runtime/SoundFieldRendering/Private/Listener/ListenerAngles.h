// The listener's direction from an orientation quaternion, shared by the encoder and decoders.
#pragma once

#include "AmbisonicsFormat.h"
#include "Math/Quat.h"

namespace SoundFieldRendering
{
	// Rotates the forward vector (1, 0, 0) by Q as it is, without normalising Q, in the order
	// of operations that stored data and peers rely on. A ratio that is not a number (a zero
	// quaternion, NaN components) counts as 1, giving a polar angle of 0.
	FAmbixRadians ComputeListenerAngles(const Vy::Math::TQuat<double>& Q);
}
