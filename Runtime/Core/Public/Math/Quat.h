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

	// A ⊗ B, the Hamilton product: the rotation B, then A.
	template <typename T>
	TQuat<T> Multiply(const TQuat<T>& A, const TQuat<T>& B)
	{
		return TQuat<T>(A.W * B.X + A.X * B.W + A.Y * B.Z - A.Z * B.Y, A.W * B.Y - A.X * B.Z + A.Y * B.W + A.Z * B.X,
			A.W * B.Z + A.X * B.Y - A.Y * B.X + A.Z * B.W, A.W * B.W - A.X * B.X - A.Y * B.Y - A.Z * B.Z);
	}

	// Spherical linear interpolation from From (Fraction 0) to To (Fraction 1) along the shorter
	// arc (Shoemake, "Animating rotation with quaternion curves", SIGGRAPH 1985); within a dot
	// product of 0.9999 the weights are linear. Not normalised.
	template <typename T>
	TQuat<T> Slerp(const TQuat<T>& From, TQuat<T> To, T Fraction)
	{
		T Dot = From.X * To.X + From.Y * To.Y + From.Z * To.Z + From.W * To.W;
		if (Dot < T(0))
		{
			To = TQuat<T>(-To.X, -To.Y, -To.Z, -To.W);
			Dot = -Dot;
		}
		T FromWeight = T(1) - Fraction;
		T ToWeight = Fraction;
		if (Dot < T(0.9999))
		{
			const T Angle = std::acos(Dot);
			FromWeight = std::sin(FromWeight * Angle) / std::sin(Angle);
			ToWeight = std::sin(ToWeight * Angle) / std::sin(Angle);
		}
		return TQuat<T>(FromWeight * From.X + ToWeight * To.X, FromWeight * From.Y + ToWeight * To.Y,
			FromWeight * From.Z + ToWeight * To.Z, FromWeight * From.W + ToWeight * To.W);
	}
}
