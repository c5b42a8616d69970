// Orientations handed to the rotations: checked and normalised.
#pragma once

#include "Math/Quat.h"

namespace SoundFieldRendering
{
	// Whether Q is a unit quaternion to within 1e-4 of length: finite components, and
	// |Q.X² + Q.Y² + Q.Z² + Q.W² − 1| ≤ 2e-4.
	bool IsUnitQuaternion(const Vy::Math::TQuat<double>& Q);

	// Q normalised; a zero quaternion, or one with a component that is not finite, gives the
	// identity. Reports "IsUnitQuaternion(Rotation)" and returns false when Q is not a unit
	// quaternion.
	bool ToUnitQuaternion(const Vy::Math::TQuat<double>& Rotation, Vy::Math::TQuat<double>& OutUnit);
}
