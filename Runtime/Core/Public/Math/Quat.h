// The engine's quaternion.
#pragma once

#include "Math/Vector.h"

#include <algorithm>
#include <cmath>

namespace Vy::Math
{
	// A rotation quaternion (X, Y, Z, W); W is the scalar part. A default-constructed
	// quaternion is the identity.
	template <typename T>
	struct TQuat
	{
		T X = 0;
		T Y = 0;
		T Z = 0;
		T W = 1;

		static const TQuat Identity;

		constexpr TQuat() = default;
		constexpr TQuat(T InX, T InY, T InZ, T InW) : X(InX), Y(InY), Z(InZ), W(InW) {}

		// The rotator angles of this quaternion in degrees, returned as (X, Y, Z) =
		// (roll, pitch, yaw), computed in T from the components as they are (no normalisation):
		//   roll  = atan2(2(W·X + Y·Z), 1 − 2(X² + Y²))     about the forward X axis
		//   pitch = −asin(clamp(2(W·Y − Z·X), −1, 1))        positive when X turns up towards +Z
		//   yaw   = atan2(2(W·Z + X·Y), 1 − 2(Y² + Z²))     about the vertical Z axis
		TVector<T> Euler() const
		{
			constexpr T RadiansToDegrees = T(180) / T(3.14159265358979323846);
			const T Roll = std::atan2(T(2) * (W * X + Y * Z), T(1) - T(2) * (X * X + Y * Y));
			const T SinPitch = std::clamp(T(2) * (W * Y - Z * X), T(-1), T(1));
			const T Pitch = -std::asin(SinPitch);
			const T Yaw = std::atan2(T(2) * (W * Z + X * Y), T(1) - T(2) * (Y * Y + Z * Z));
			return TVector<T>(Roll * RadiansToDegrees, Pitch * RadiansToDegrees, Yaw * RadiansToDegrees);
		}

		constexpr bool operator==(const TQuat&) const = default;
	};

	template <typename T>
	inline const TQuat<T> TQuat<T>::Identity{T(0), T(0), T(0), T(1)};
}
