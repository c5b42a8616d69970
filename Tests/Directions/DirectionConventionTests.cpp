// The direction conventions' conversions against values worked out by hand: a quarter turn to
// the right is 90 clockwise and −90 counter-clockwise, the layout files' ranges end at ±180
// and at 360, and no result is −0.
#include "DirectionConventions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace
{
	// Equal bits: +0 and −0 differ here.
	void ExpectSameBits(double Actual, double Expected)
	{
		EXPECT_EQ(std::bit_cast<std::uint64_t>(Actual), std::bit_cast<std::uint64_t>(Expected))
			<< Actual << " is not " << Expected << (std::signbit(Actual) ? " (negative)" : "");
	}

	// Floats across many sizes: every quarter degree of two turns either way, both zeros, and
	// random bit patterns of finite floats.
	std::vector<float> ManyAzimuths()
	{
		std::vector<float> Azimuths{0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -1.0e-30f, 3.0e38f, -3.0e38f};
		for (int Quarter = -4 * 720; Quarter <= 4 * 720; ++Quarter)
		{
			Azimuths.push_back(static_cast<float>(Quarter) / 4.0f);
		}
		std::mt19937 Random(24);
		while (Azimuths.size() < 20000)
		{
			const float Value = std::bit_cast<float>(static_cast<std::uint32_t>(Random()));
			if (std::isfinite(Value))
			{
				Azimuths.push_back(Value);
			}
		}
		return Azimuths;
	}
}

TEST(DirectionConventions, ATurnOfTheSignIsTheSameDirectionCountedTheOtherWay)
{
	// 90 clockwise is the right, −90 counter-clockwise; 30 to the left is −30 clockwise.
	EXPECT_EQ(ToCounterClockwise(FClockwiseDegrees{90.0f, 10.0f}), (FCounterClockwiseDegrees{-90.0f, 10.0f}));
	EXPECT_EQ(ToClockwise(FCounterClockwiseDegrees{30.0f, -45.0f}), (FClockwiseDegrees{-30.0f, -45.0f}));
	// Exact at any size, and back again to the same bits.
	for (const float Azimuth : ManyAzimuths())
	{
		const FCounterClockwiseDegrees Turned = ToCounterClockwise(FClockwiseDegrees{Azimuth, 5.0f});
		ASSERT_EQ(std::bit_cast<std::uint32_t>(Turned.Azimuth), std::bit_cast<std::uint32_t>(-Azimuth));
		ASSERT_EQ(std::bit_cast<std::uint32_t>(ToClockwise(Turned).Azimuth), std::bit_cast<std::uint32_t>(Azimuth));
	}
}

TEST(DirectionConventions, CounterClockwiseAzimuthsBecomeClockwiseOnesFromZeroToAFullTurn)
{
	struct FCase
	{
		double CounterClockwise;
		double Clockwise;
	};
	const FCase Cases[] = {
		{90.0, 270.0}, // the left
		{-90.0, 90.0}, // the right
		{0.0, 0.0},
		{-0.0, 0.0}, // never −0
		{360.0, 0.0},
		{-360.0, 0.0},
		{180.0, 180.0},
		{-180.0, 180.0},
		{450.0, 270.0},
		{-450.0, 90.0},
		{720.5, 359.5},
		{-30.25, 30.25},
		{-1.0e-300, 1.0e-300}, // a tiny remainder at the right stays as it is
		{1.0e-300, 360.0}, // a tiny one at the left plus 360 rounds to 360
		{1.0e20, 80.0}, // 1e20 = 360 × 277777777777777777 + 280, so 80 at the right
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.CounterClockwise);
		ExpectSameBits(ToClockwiseAzimuthInFullTurn(Case.CounterClockwise), Case.Clockwise);
	}
	// Rounded to float, what is within half a float step below 360 is 360.
	EXPECT_EQ(static_cast<float>(ToClockwiseAzimuthInFullTurn(1.0e-9)), 360.0f);
}

TEST(DirectionConventions, ClockwiseAzimuthsBecomeCounterClockwiseOnesWithinHalfATurn)
{
	struct FCase
	{
		double Clockwise;
		double CounterClockwise;
	};
	const FCase Cases[] = {
		{90.0, -90.0},
		{-90.0, 90.0},
		{270.0, 90.0},
		{30.0, -30.0},
		{330.0, 30.0},
		{180.0, 180.0}, // the half turn is +180, from either side
		{-180.0, 180.0},
		{540.0, 180.0},
		{181.0, 179.0},
		{-181.0, -179.0},
		{0.0, 0.0},
		{-0.0, 0.0}, // never −0
		{360.0, 0.0},
		{-720.0, 0.0},
		{1.0e-300, -1.0e-300},
		{1.0e20, 80.0}, // 280 clockwise
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Clockwise);
		ExpectSameBits(ToCounterClockwiseAzimuthInHalfTurn(Case.Clockwise), Case.CounterClockwise);
	}
}

TEST(DirectionConventions, AFloatAzimuthWithinHalfATurnIsAFloatAndComesBackWhereItWas)
{
	for (const float Azimuth : ManyAzimuths())
	{
		const double CounterClockwise = ToCounterClockwiseAzimuthInHalfTurn(Azimuth);
		ASSERT_TRUE(CounterClockwise > -180.0 && CounterClockwise <= 180.0) << Azimuth;
		ASSERT_EQ(static_cast<double>(static_cast<float>(CounterClockwise)), CounterClockwise) << Azimuth;
		// Back in [0, 360): the same azimuth, reduced by whole turns.
		const double Clockwise = ToClockwiseAzimuthInFullTurn(CounterClockwise);
		const double Reduced = std::fmod(static_cast<double>(Azimuth), 360.0);
		ExpectSameBits(Clockwise, Reduced < 0.0 ? Reduced + 360.0 : Reduced + 0.0);
	}
}
