// Orientations, directions and gains for the rotation tests, computed without the module's
// rotation code: quaternions turn vectors as q·v·q*, gains come from the module's calculator.
#pragma once

#include "AmbisonicsFormat.h"
#include "AmbisonicsRotation.h"
#include "SphericalHarmonicCalculator.h"

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace RotationTesting
{
	using FQuat = Vy::Math::TQuat<double>;
	using FVector3 = std::array<double, 3>;

	inline FQuat Multiply(const FQuat& A, const FQuat& B)
	{
		return FQuat(A.W * B.X + A.X * B.W + A.Y * B.Z - A.Z * B.Y, A.W * B.Y - A.X * B.Z + A.Y * B.W + A.Z * B.X,
			A.W * B.Z + A.X * B.Y - A.Y * B.X + A.Z * B.W, A.W * B.W - A.X * B.X - A.Y * B.Y - A.Z * B.Z);
	}

	inline FQuat Conjugate(const FQuat& Q)
	{
		return FQuat(-Q.X, -Q.Y, -Q.Z, Q.W);
	}

	// A turn of Degrees about the unit axis (X, Y, Z), right-handed.
	inline FQuat AboutAxis(double X, double Y, double Z, double Degrees)
	{
		const double Half = Degrees * std::numbers::pi / 360.0;
		const double S = std::sin(Half);
		return FQuat(X * S, Y * S, Z * S, std::cos(Half));
	}

	inline FQuat RandomOrientation(std::mt19937& Random)
	{
		std::normal_distribution<double> Normal;
		const FQuat Q(Normal(Random), Normal(Random), Normal(Random), Normal(Random));
		const double Length = std::sqrt(Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W);
		return FQuat(Q.X / Length, Q.Y / Length, Q.Z / Length, Q.W / Length);
	}

	// q · (0, v) · q*.
	inline FVector3 Turned(const FQuat& Q, const FVector3& V)
	{
		const FQuat R = Multiply(Multiply(Q, FQuat(V[0], V[1], V[2], 0.0)), Conjugate(Q));
		return {R.X, R.Y, R.Z};
	}

	// The gain computation's arguments: radians, azimuth counter-clockwise from x towards y,
	// elevation up.
	struct FGainAngles
	{
		float Azimuth;
		float Elevation;
	};

	inline FVector3 UnitVector(const FGainAngles& D)
	{
		return {std::cos(double(D.Elevation)) * std::cos(double(D.Azimuth)),
			std::cos(double(D.Elevation)) * std::sin(double(D.Azimuth)), std::sin(double(D.Elevation))};
	}

	inline FGainAngles DirectionOf(const FVector3& V)
	{
		return {static_cast<float>(std::atan2(V[1], V[0])),
			static_cast<float>(std::atan2(V[2], std::hypot(V[0], V[1])))};
	}

	inline FGainAngles RandomDirection(std::mt19937& Random)
	{
		std::normal_distribution<double> Normal;
		return DirectionOf({Normal(Random), Normal(Random), Normal(Random)});
	}

	inline std::vector<float> GainsOf(const FGainAngles& D, int Order)
	{
		std::vector<float> Gains(SoundFieldRendering::NumChannelsOfOrder(Order));
		FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(Order, D.Azimuth, D.Elevation, Gains.data());
		return Gains;
	}

	// The matrix applied to Gains, in double.
	inline std::vector<double> Applied(const FAmbisonicsRotationMatrix& Matrix, const std::vector<float>& Gains)
	{
		std::vector<double> Result(Gains.size(), 0.0);
		for (size_t Row = 0; Row < Gains.size(); ++Row)
		{
			for (size_t Column = 0; Column < Gains.size(); ++Column)
			{
				Result[Row] += Matrix.Get(int(Row), int(Column)) * Gains[Column];
			}
		}
		return Result;
	}

	inline FAmbisonicsRotationMatrix MatrixOf(const FQuat& Q, int Order = 5)
	{
		FAmbisonicsRotationMatrix Matrix;
		Matrix.Set(Q, Order);
		return Matrix;
	}
}
