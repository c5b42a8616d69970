#include "Math/Quat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
	Vy::Math::TQuat<double> AxisAngle(double X, double Y, double Z, double Degrees)
	{
		// Half the angle in radians: 90 degrees gives pi / 4. The axis must have length 1, or the
		// quaternion won't.
		const double Half = Degrees * 3.14159265358979323846 / 360.0;
		return {X * std::sin(Half), Y * std::sin(Half), Z * std::sin(Half), std::cos(Half)};
	}
}

TEST(Quat, IdentityAndDefault)
{
	const Vy::Math::TQuat<double> Default;
	EXPECT_EQ(Default, Vy::Math::TQuat<double>::Identity);
	EXPECT_EQ(Default.W, 1.0);
	const auto Euler = Default.Euler();
	EXPECT_EQ(Euler.X, 0.0);
	EXPECT_EQ(Euler.Y, 0.0);
	EXPECT_EQ(Euler.Z, 0.0);
}

TEST(Quat, EulerIsRollPitchYawInDegrees)
{
	const struct { double AxisX, AxisY, AxisZ, Degrees, Roll, Pitch, Yaw; } Cases[] = {
		{0, 0, 1, 90, 0, 0, 90},   // yaw about the vertical axis
		{0, 0, 1, -30, 0, 0, -30},
		{1, 0, 0, 40, 40, 0, 0},   // roll about the forward axis
		{0, 1, 0, -25, 0, 25, 0},  // a turn that lifts the forward axis towards +Z is positive pitch
		{0, 1, 0, 25, 0, -25, 0},
	};
	for (const auto& Case : Cases)
	{
		const auto Euler = AxisAngle(Case.AxisX, Case.AxisY, Case.AxisZ, Case.Degrees).Euler();
		// The sines and cosines round, so these need a tolerance, unlike the identity.
		EXPECT_NEAR(Euler.X, Case.Roll, 1e-9);
		EXPECT_NEAR(Euler.Y, Case.Pitch, 1e-9);
		EXPECT_NEAR(Euler.Z, Case.Yaw, 1e-9);
	}
}

TEST(Quat, ProductTurnsByTheSecondThenTheFirst)
{
	// A quarter turn about z after a quarter turn about x: (1 + i)(1 + k)/2 = (1 + i − j + k)/2.
	const auto Product = Vy::Math::Multiply(AxisAngle(0, 0, 1, 90), AxisAngle(1, 0, 0, 90));
	EXPECT_NEAR(Product.X, 0.5, 1e-15);
	EXPECT_NEAR(Product.Y, 0.5, 1e-15);
	EXPECT_NEAR(Product.Z, 0.5, 1e-15);
	EXPECT_NEAR(Product.W, 0.5, 1e-15);
	const auto Other = Vy::Math::Multiply(AxisAngle(1, 0, 0, 90), AxisAngle(0, 0, 1, 90));
	EXPECT_NEAR(Other.Y, -0.5, 1e-15);
}

TEST(Quat, SlerpTurnsAtConstantSpeedTheShorterWay)
{
	const Vy::Math::TQuat<double> Identity;
	const auto Quarter = AxisAngle(0, 0, 1, 90);
	const struct { double Fraction, Degrees; } Cases[] = {{0.0, 0.0}, {0.25, 22.5}, {0.5, 45.0}, {1.0, 90.0}};
	for (const auto& Case : Cases)
	{
		const auto Expected = AxisAngle(0, 0, 1, Case.Degrees);
		// The negated end is the same rotation: the shorter arc is taken either way.
		for (const auto& End : {Quarter, Vy::Math::TQuat<double>(-Quarter.X, -Quarter.Y, -Quarter.Z, -Quarter.W)})
		{
			const auto Got = Vy::Math::Slerp(Identity, End, Case.Fraction);
			EXPECT_NEAR(Got.Z, Expected.Z, 1e-15) << Case.Fraction;
			EXPECT_NEAR(Got.W, Expected.W, 1e-15) << Case.Fraction;
		}
	}
}
