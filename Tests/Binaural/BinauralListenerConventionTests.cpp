// Headphones with the listener convention of every path, through the API with the KEMAR set: a
// source placed where the turned head looks (or above the rolled head) is heard straight ahead
// (or overhead): no interaural time difference beyond 20 µs, no level difference beyond 1 dB
// below 1 kHz.
#include "AmbisonicsRotation.h"
#include "BinauralFilterDesign.h"
#include "BinauralQuality.h"
#include "BinauralTestSupport.h"
#include "BinauralRenderer.h"
#include "ListenerAngles.h"
#include "SphericalHarmonicCalculator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
	using namespace ListenerTesting;
	using BinauralTest::Kemar;

	// The ears' responses to an impulse from Direction (field axes) for a listener at Listener
	// (the decoders' quaternion), latency left out.
	FEarResponses Heard(const FBinauralFilters& Filters, const FVector& Direction, const FQuat& Listener)
	{
		const int32 NumChannels = (Filters.Order + 1) * (Filters.Order + 1);
		FBinauralRenderer Renderer;
		std::string Error;
		EXPECT_TRUE(Renderer.Prepare(Filters, 256, Error)) << Error;
		Renderer.SetHeadOrientation(ListenerHeadInFieldAxes(Listener), false);
		const int32 NumFrames = 4096;
		std::vector<float> Field(size_t(NumFrames) * NumChannels, 0.0f);
		FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(Filters.Order,
			static_cast<float>(std::atan2(Direction[1], Direction[0])),
			static_cast<float>(std::asin(std::clamp(Direction[2], -1.0, 1.0))), Field.data());
		std::vector<float> Stereo(2 * size_t(NumFrames));
		Renderer.Process(Field.data(), Stereo.data(), NumFrames);
		FEarResponses Ears;
		for (int32 Frame = Renderer.GetLatencyFrames(); Frame < NumFrames; ++Frame)
		{
			Ears.Left.push_back(Stereo[2 * Frame]);
			Ears.Right.push_back(Stereo[2 * Frame + 1]);
		}
		return Ears;
	}
}

TEST(BinauralListenerConvention, ASourceWhereTheTurnedHeadLooksIsHeardAhead)
{
	struct FCase
	{
		FAngles Angles;
		FVector OfTheHead;
	};
	const FCase Cases[] = {{{30, 0, 0}, Ahead}, {{-70, 0, 0}, Ahead}, {{0, 30, 0}, Ahead}, {{0, -40, 0}, Ahead},
		{{0, 0, 30}, Above}, {{0, 0, -50}, Above}, {{-50, 20, 40}, Ahead}, {{120, -35, 70}, Above}};
	int32 NumCases = 0;
	for (const int32 Order : {3, 5})
	{
		FBinauralDesignOptions Design;
		Design.Order = Order;
		FBinauralFilters Filters;
		std::string Error;
		ASSERT_TRUE(DesignBinauralFilters(Kemar(), Design, Filters, Error)) << Error;
		for (const FCase& Case : Cases)
		{
			const FInterauralDifferences Differences = MeasureInterauralDifferences(
				Heard(Filters, InTheWorld(Case.Angles, Case.OfTheHead), ListenerOf(Case.Angles)), Kemar().SampleRate);
			const std::string Name = "order " + std::to_string(Order) + ", yaw " + std::to_string(Case.Angles.Yaw)
				+ " pitch " + std::to_string(Case.Angles.Pitch) + " roll " + std::to_string(Case.Angles.Roll);
			EXPECT_LE(std::abs(Differences.ItdMicroseconds), 20.0) << Name;
			for (size_t Band = 0; OctaveBandCentres[Band] <= 1000.0; ++Band)
			{
				EXPECT_LE(std::abs(Differences.IldDb[Band]), 1.0) << Name << ", " << OctaveBandCentres[Band] << " Hz";
			}
			++NumCases;
		}
	}
	EXPECT_EQ(NumCases, 2 * 8);
}
