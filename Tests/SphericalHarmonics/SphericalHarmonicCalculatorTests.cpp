/*
 * Checks the spherical-harmonic channel gains from several independent sides: a closed-form
 * solution, an energy identity, hand-computable directions, bit-exact expressions and rejected
 * arguments. Valid directions go through one helper that pre-fills its array with a marker, so a
 * test sees both the values written and the slots left alone. No state passes between tests, and
 * random directions come from fixed seeds, so a failure repeats.
 */
#include "SphericalHarmonicCalculator.h"

#include "AmbisonicsFormat.h"
#include "Assertions/CheckRecorder.h"
#include "SphericalHarmonicsClosedForm.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

namespace
{
	constexpr float Sentinel = 12345.0f;

	// Order 5 fills 36 channels; the 37th element stays as a guard that shows a write one past the
	// end.
	std::array<float, 37> Gains(int Order, float Azimuth, float Elevation)
	{
		std::array<float, 37> Out;
		Out.fill(Sentinel);
		FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(Order, Azimuth, Elevation, Out.data());
		return Out;
	}
}

TEST(SphericalHarmonicGains, MatchTheClosedFormAtRandomDirections)
{
	std::mt19937 Random(378272);
	std::uniform_real_distribution<float> Azimuth(-7.0f, 7.0f);
	// Stops just short of the poles at ±π/2 (about 1.5708), while azimuth runs past a full turn of
	// about 6.283.
	std::uniform_real_distribution<float> Elevation(-1.5707f, 1.5707f);
	int Compared = 0;
	for (int Trial = 0; Trial < 2000; ++Trial)
	{
		const float Az = Azimuth(Random);
		const float El = Elevation(Random);
		for (int Order = 0; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
		{
			const auto Actual = Gains(Order, Az, El);
			const auto Expected = TestSupport::Sn3dGains(Order, Az, El);
			for (size_t Channel = 0; Channel < Expected.size(); ++Channel)
			{
				ASSERT_NEAR(Actual[Channel], Expected[Channel], 1e-5) << "order " << Order << " channel " << Channel
					<< " at " << Az << ", " << El;
				++Compared;
			}
			EXPECT_EQ(Actual[SoundFieldRendering::NumChannelsOfOrder(Order)], Sentinel);
		}
	}
	// Proves the inner loop really ran: 91 channels over the six orders, so 182000 comparisons. A
	// closed form returning too few channels would otherwise pass unnoticed.
	EXPECT_EQ(Compared, 2000 * (1 + 4 + 9 + 16 + 25 + 36));
}

TEST(SphericalHarmonicGains, Sn3dAdditionTheoremHoldsPerDegree)
{
	std::mt19937 Random(99);
	std::uniform_real_distribution<float> Angle(-3.2f, 3.2f);
	for (int Trial = 0; Trial < 200; ++Trial)
	{
		const auto G = Gains(5, Angle(Random), Angle(Random) / 2.0f);
		for (int L = 0; L <= SoundFieldRendering::MaxAmbisonicOrder; ++L)
		{
			double Sum = 0.0;
			// Degree L occupies channels L² to (L + 1)² − 1, so degree 2 is channels 4 to 8. With
			// SN3D scaling their squares sum to 1 in any direction.
			for (int Channel = L * L; Channel < SoundFieldRendering::NumChannelsOfOrder(L); ++Channel)
			{
				Sum += double(G[Channel]) * G[Channel];
			}
			EXPECT_NEAR(Sum, 1.0, 2e-5) << "degree " << L;
		}
	}
}

TEST(SphericalHarmonicGains, ExactValuesAtKnownDirections)
{
	// The float nearest π/2 is slightly too large, so its cosine is tiny but not zero; the checks
	// straight up therefore need a tolerance.
	const float HalfPi = 1.5707963705062866f;
	const auto Front = Gains(1, 0.0f, 0.0f);
	EXPECT_EQ(Front[0], 1.0f);
	EXPECT_EQ(Front[1], 0.0f);
	EXPECT_EQ(Front[2], 0.0f);
	EXPECT_EQ(Front[3], 1.0f);

	// On the horizon the sine of elevation is 0, which leaves only constant terms: channel 20 is
	// 0.125 · 3 = 0.375, whatever the azimuth.
	const auto Horizon = Gains(5, 0.3f, 0.0f);
	EXPECT_EQ(Horizon[2], 0.0f);
	EXPECT_EQ(Horizon[6], -0.5f);
	EXPECT_EQ(Horizon[12], 0.0f);
	EXPECT_EQ(Horizon[20], 0.375f);
	EXPECT_EQ(Horizon[30], 0.0f);

	const auto Up = Gains(5, 0.7f, HalfPi);
	for (int Channel = 0; Channel < 36; ++Channel)
	{
		// Channels l(l + 1) don't depend on azimuth and reach 1 at the pole; the others carry a
		// cosine factor that vanishes there.
		const bool bZonal = Channel == 0 || Channel == 2 || Channel == 6 || Channel == 12 || Channel == 20 || Channel == 30;
		EXPECT_NEAR(Up[Channel], bZonal ? 1.0f : 0.0f, 1e-6) << Channel;
	}

	// Channel m = −l at Az = π/(2l) on the horizon equals its coefficient.
	EXPECT_NEAR(Gains(2, 3.14159265f / 4.0f, 0.0f)[4], 0.8660254f, 1e-7);
	EXPECT_NEAR(Gains(5, 3.14159265f / 10.0f, 0.0f)[25], 0.7015608f, 1e-7);
}

TEST(SphericalHarmonicGains, GroupingIsLeftToRightAsWritten)
{
	// Bit-exact against the table's expressions, each evaluated left to right in float.
	const float Az = 0.83f;
	const float El = -0.41f;
	const float s = sinf(El);
	const float c = cosf(El);
	const float s2 = s * s;
	// Multiplies one factor at a time, because s2 * s2 can round to different bits.
	const float s4 = s2 * s * s;
	const float c2 = c * c;
	const float c3 = c2 * c;
	const float c5 = c3 * c * c;
	const auto G = Gains(5, Az, El);
	EXPECT_EQ(G[11], ((0.61237246f * sinf(Az)) * c) * (5.0f * s2 - 1.0f));
	EXPECT_EQ(G[19], ((0.3952847f * sinf(Az)) * sinf(2.0f * El)) * (7.0f * s2 - 3.0f));
	EXPECT_EQ(G[20], 0.125f * ((35.0f * s4 - 30.0f * s2) + 3.0f));
	EXPECT_EQ(G[27], ((0.26145625f * sinf(3.0f * Az)) * c3) * (7.0f - 9.0f * cosf(2.0f * El)));
	EXPECT_EQ(G[28], (((2.5617378f * sinf(2.0f * Az)) * s) * c2) * (3.0f * s2 - 1.0f));
	EXPECT_EQ(G[35], (0.7015608f * cosf(5.0f * Az)) * c5);
}

TEST(SphericalHarmonicGains, OrdersNestAndLeaveTheRestUntouched)
{
	const auto Order3 = Gains(3, 1.1f, 0.2f);
	const auto Order5 = Gains(5, 1.1f, 0.2f);
	for (int Channel = 0; Channel < 16; ++Channel)
	{
		EXPECT_EQ(Order3[Channel], Order5[Channel]);
	}
	for (int Channel = 16; Channel < 37; ++Channel)
	{
		EXPECT_EQ(Order3[Channel], Sentinel);
	}
	const auto Order0 = Gains(0, 1.1f, 0.2f);
	EXPECT_EQ(Order0[0], 1.0f);
	EXPECT_EQ(Order0[1], Sentinel);

	// Every call stands alone.
	Gains(5, 0.0f, 0.0f);
	// Compares all 37 elements with the earlier result, after a call for another direction in
	// between.
	EXPECT_EQ(Gains(5, 1.1f, 0.2f), Order5);
}

TEST(SphericalHarmonicGains, BadArgumentsAreReportedAndWriteNothing)
{
	const FScopedCheckRecorder Recorder;
	// Just outside the range on either side, then the extremes of int, where computing (Order +
	// 1)² first would overflow.
	for (int Order : {-1, 6, -2147483647 - 1, 2147483647})
	{
		EXPECT_EQ(Gains(Order, 0.0f, 0.0f)[0], Sentinel);
	}
	// The order is valid here, so the null pointer alone causes the fifth report.
	FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(1, 0.0f, 0.0f, nullptr);
	EXPECT_EQ(Recorder.Count("Order >= 0 && Order <= 5"), 4);
	EXPECT_EQ(Recorder.Count("OutGains"), 1);
	ASSERT_EQ(Recorder.GetReports().size(), 5u);
	EXPECT_EQ(Recorder.GetReports()[0].File, "Runtime/SoundFieldRendering/Private/SphericalHarmonics/SphericalHarmonicCalculator.cpp");
	EXPECT_EQ(Recorder.GetReports()[0].Message, "");
}
