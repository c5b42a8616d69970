#include "DecoderMetrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
	// Order 1, every speaker an omnidirectional gain of one: each sounds alike for every source.
	FDecoderDesign OmniSpeakers(int32 NumSpeakers)
	{
		FDecoderDesign Design;
		Design.Order = 1;
		Design.NumSpeakers = NumSpeakers;
		Design.Gains.assign(static_cast<size_t>(4 * NumSpeakers), 0.0f);
		for (int32 Speaker = 0; Speaker < NumSpeakers; ++Speaker)
		{
			Design.Gains[static_cast<size_t>(4 * Speaker)] = 1.0f;
		}
		return Design;
	}

	TEST(DecoderMetrics, ASingleSpeakerPullsBothVectorsToItself)
	{
		const std::vector<FDesignSpeaker> Speaker = {{0, 30, 0}};
		struct FCase
		{
			double Azimuth;
			double Elevation;
			double ExpectedError;
		};
		for (const FCase Case : {FCase{30, 0, 0}, FCase{0, 0, 30}, FCase{210, 0, 180}, FCase{30, 90, 90}, FCase{300, 0, 90}})
		{
			const FDirectionResponse Response = EvaluateDecoderResponse(OmniSpeakers(1), Speaker, Case.Azimuth, Case.Elevation);
			EXPECT_DOUBLE_EQ(Response.Energy, 1.0);
			EXPECT_DOUBLE_EQ(Response.Pressure, 1.0);
			EXPECT_NEAR(Response.EnergyVectorLength, 1.0, 1e-15);
			EXPECT_NEAR(Response.VelocityVectorLength, 1.0, 1e-15);
			EXPECT_NEAR(Response.EnergyVectorError, Case.ExpectedError, 1e-9) << Case.Azimuth << "/" << Case.Elevation;
			EXPECT_NEAR(Response.VelocityVectorError, Case.ExpectedError, 1e-9) << Case.Azimuth << "/" << Case.Elevation;
		}
	}

	// Two equal speakers at ±30°: both vectors point ahead with length cos 30°.
	TEST(DecoderMetrics, ASymmetricPairPointsBetweenItsSpeakers)
	{
		const std::vector<FDesignSpeaker> Pair = {{0, 330, 0}, {1, 30, 0}};
		const FDirectionResponse Ahead = EvaluateDecoderResponse(OmniSpeakers(2), Pair, 0, 0);
		EXPECT_DOUBLE_EQ(Ahead.Energy, 2.0);
		EXPECT_NEAR(Ahead.EnergyVectorLength, std::sqrt(3.0) / 2.0, 1e-15);
		EXPECT_NEAR(Ahead.VelocityVectorLength, std::sqrt(3.0) / 2.0, 1e-15);
		EXPECT_NEAR(Ahead.EnergyVectorError, 0.0, 1e-9);
		const FDirectionResponse Left = EvaluateDecoderResponse(OmniSpeakers(2), Pair, 270, 0);
		EXPECT_NEAR(Left.EnergyVectorError, 90.0, 1e-9);

		// First-order rows g = (1 ± y) / 2, fed from the left speaker's direction (y = sin 30°):
		// the left speaker gets 3/4, the right one 1/4.
		FDecoderDesign Panned = OmniSpeakers(2);
		Panned.Gains = {0.5f, 0.5f, 0.0f, 0.0f, 0.5f, -0.5f, 0.0f, 0.0f};
		const FDirectionResponse FromLeft = EvaluateDecoderResponse(Panned, Pair, 330, 0);
		const double Left3 = 0.75;
		const double Right3 = 0.25;
		EXPECT_NEAR(FromLeft.Energy, Left3 * Left3 + Right3 * Right3, 1e-15);
		// rE = (L² u_L + R² u_R) / (L² + R²) with u at ±30°: x = cos 30°, y = sin 30° (L² − R²)/(L² + R²).
		const double Y = 0.5 * (Left3 * Left3 - Right3 * Right3) / (Left3 * Left3 + Right3 * Right3);
		const double X = std::sqrt(3.0) / 2.0;
		EXPECT_NEAR(FromLeft.EnergyVectorLength, std::hypot(X, Y), 1e-12);
		EXPECT_NEAR(FromLeft.EnergyVectorError, 30.0 - std::atan2(Y, X) * 180.0 / std::numbers::pi, 1e-9);
		EXPECT_NEAR(FromLeft.Pressure, 1.0, 1e-15);
	}

	// Gains measured elsewhere are judged alike: the pair's 3/4 and 1/4 as above, and two
	// opposite speakers at equal gain, whose energy vector vanishes.
	TEST(DecoderMetrics, MeasuredGainsAreJudgedAsTheMatrixIs)
	{
		const std::vector<FDesignSpeaker> Pair = {{0, 330, 0}, {1, 30, 0}, {3, 0, 0}};
		const float Gains[] = {0.75f, 0.25f, 5.0f}; // the low-frequency speaker has no direction
		const FDirectionResponse Judged = JudgeSpeakerGains(Pair, Gains, 330, 0);
		const double Y = 0.5 * (0.5625 - 0.0625) / 0.625;
		EXPECT_NEAR(Judged.Energy, 0.625, 1e-15);
		EXPECT_NEAR(Judged.EnergyVectorLength, std::hypot(std::sqrt(3.0) / 2.0, Y), 1e-12);
		EXPECT_NEAR(Judged.EnergyVectorError, 30.0 - std::atan2(Y, std::sqrt(3.0) / 2.0) * 180.0 / std::numbers::pi, 1e-9);

		const std::vector<FDesignSpeaker> Opposite = {{0, 90, 0}, {1, 270, 0}};
		const float Equal[] = {0.5f, 0.5f};
		const FDirectionResponse Cancelled = JudgeSpeakerGains(Opposite, Equal, 0, 0);
		EXPECT_NEAR(Cancelled.EnergyVectorLength, 0.0, 1e-15);
		EXPECT_EQ(Cancelled.EnergyVectorError, 90.0);
		EXPECT_EQ(Cancelled.VelocityVectorError, 90.0);
	}

	// An omnidirectional speaker overhead, judged over the dome: the error is 90° − elevation,
	// whose area-weighted mean is ∫(π/2 − e) cos e de / ∫ cos e de = 1 radian, whose median and
	// 95th percentile solve 1 − cos x = 0.5 and 0.95.
	TEST(DecoderMetrics, SummaryOverTheDomeOfASpeakerOverheadMatchesTheIntegrals)
	{
		const std::vector<FDesignSpeaker> Overhead = {{0, 0, 90}};
		const FDecoderMetrics Metrics = MeasureDecoder(OmniSpeakers(1), Overhead, EMetricRegion::UpperHemisphere, 0.5);
		EXPECT_EQ(Metrics.NumDirections, 720 * 181);
		EXPECT_NEAR(Metrics.EnergyVectorError.Mean, 180.0 / std::numbers::pi, 0.05);
		EXPECT_NEAR(Metrics.EnergyVectorError.Minimum, 0.0, 1e-9);
		EXPECT_NEAR(Metrics.EnergyVectorError.Maximum, 90.0, 1e-9);
		EXPECT_NEAR(Metrics.EnergyVectorError.Median, 60.0, 0.5);
		EXPECT_NEAR(Metrics.EnergyVectorError.Percentile95, std::acos(0.05) * 180.0 / std::numbers::pi, 0.5);
		EXPECT_NEAR(Metrics.EnergyVectorLength.Mean, 1.0, 1e-12);
		EXPECT_NEAR(Metrics.LoudnessSpreadDb, 0.0, 1e-12);
		EXPECT_NEAR(Metrics.LoudnessDb.Mean, 0.0, 1e-12);
	}

	TEST(DecoderMetrics, TheHorizonWeighsEveryAzimuthAlike)
	{
		const std::vector<FDesignSpeaker> Ahead = {{0, 0, 0}};
		const FDecoderMetrics Metrics = MeasureDecoder(OmniSpeakers(1), Ahead, EMetricRegion::Horizon, 1.0);
		EXPECT_EQ(Metrics.NumDirections, 360);
		// The error runs 0 … 180 … 0 around the ring: mean 90° (the 1° grid gives 359 · 180 / 360 + …).
		EXPECT_NEAR(Metrics.EnergyVectorError.Mean, 90.0, 0.01);
		EXPECT_NEAR(Metrics.EnergyVectorError.Maximum, 180.0, 1e-9);
	}

	TEST(DecoderMetrics, AMatrixThatDoesNotMatchTheSpeakersIsNotMeasured)
	{
		const std::vector<FDesignSpeaker> Two = {{0, 330, 0}, {1, 30, 0}};
		EXPECT_EQ(MeasureDecoder(OmniSpeakers(3), Two, EMetricRegion::Sphere).NumDirections, 0);
		const FDirectionResponse Response = EvaluateDecoderResponse(OmniSpeakers(3), Two, 0, 0);
		EXPECT_EQ(Response.Energy, 0.0);
		EXPECT_EQ(Response.EnergyVectorError, 180.0);
	}
}
