// The listener's angles, independently of the code under test: yaw turns right, pitch looks up
// and roll lowers the right ear, each by the right-hand rule about the listener's axes down,
// right and ahead, taken yaw, then pitch, then roll.
#pragma once

#include "Math/Quat.h"

#include <array>
#include <cmath>
#include <numbers>

namespace ListenerTesting
{
	using FQuat = Vy::Math::TQuat<double>;
	using FVector = std::array<double, 3>;

	inline constexpr double Radians = std::numbers::pi / 180.0;

	// Turns of the field's axes (x ahead, y left, z up), right-handed, by Degrees.
	inline FVector AboutZ(const FVector& V, double Degrees)
	{
		const double C = std::cos(Degrees * Radians), S = std::sin(Degrees * Radians);
		return {C * V[0] - S * V[1], S * V[0] + C * V[1], V[2]};
	}
	inline FVector AboutY(const FVector& V, double Degrees)
	{
		const double C = std::cos(Degrees * Radians), S = std::sin(Degrees * Radians);
		return {C * V[0] + S * V[2], V[1], -S * V[0] + C * V[2]};
	}
	inline FVector AboutX(const FVector& V, double Degrees)
	{
		const double C = std::cos(Degrees * Radians), S = std::sin(Degrees * Radians);
		return {V[0], C * V[1] - S * V[2], S * V[1] + C * V[2]};
	}

	struct FAngles
	{
		double Yaw, Pitch, Roll;
	};

	// Where a direction of the head (field axes) lies in the world once the head has turned: the
	// listener's down axis is −z, right −y, ahead x; yaw, then pitch, then roll, each about the
	// head's own axis, is the world's roll, then pitch, then yaw.
	inline FVector InTheWorld(const FAngles& Angles, const FVector& OfTheHead)
	{
		return AboutZ(AboutY(AboutX(OfTheHead, Angles.Roll), -Angles.Pitch), -Angles.Yaw);
	}

	// The decoders' listener quaternion (axes x ahead, y right, z up): yaw about z, pitch about
	// −y, roll about −x.
	inline FQuat ListenerOf(const FAngles& Angles)
	{
		const auto About = [](int Axis, double Degrees)
		{
			const double Half = 0.5 * Degrees * Radians;
			FQuat Q(0.0, 0.0, 0.0, std::cos(Half));
			(Axis == 0 ? Q.X : Axis == 1 ? Q.Y : Q.Z) = std::sin(Half);
			return Q;
		};
		const auto Times = [](const FQuat& A, const FQuat& B)
		{
			return FQuat(A.W * B.X + A.X * B.W + A.Y * B.Z - A.Z * B.Y, A.W * B.Y - A.X * B.Z + A.Y * B.W + A.Z * B.X,
				A.W * B.Z + A.X * B.Y - A.Y * B.X + A.Z * B.W, A.W * B.W - A.X * B.X - A.Y * B.Y - A.Z * B.Z);
		};
		return Times(Times(About(2, Angles.Yaw), About(1, -Angles.Pitch)), About(0, -Angles.Roll));
	}

	inline const FVector Ahead{1.0, 0.0, 0.0}, Right{0.0, -1.0, 0.0}, Above{0.0, 0.0, 1.0};
}
