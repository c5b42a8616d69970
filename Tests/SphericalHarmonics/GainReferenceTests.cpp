// The gain computation gives the bits of its plain reference, so any faster version of it has
// a reference to match.
#include "AmbisonicsFormat.h"
#include "KernelTestData.h"
#include "Reference/GainsReference.h"
#include "SphericalHarmonicCalculator.h"

#include <gtest/gtest.h>

#include <numbers>
#include <random>
#include <vector>

TEST(GainReference, GainsMatchThePlainFormulasBitForBit)
{
	// Directions all over the sphere and angles beyond one turn, at every order.
	std::mt19937 Random(4242);
	std::uniform_real_distribution<float> Angle(-7.0f, 7.0f);
	std::vector<std::pair<float, float>> Directions = {{0.0f, 0.0f}, {0.0f, std::numbers::pi_v<float> / 2},
		{-2.0943952f, -1.5707964f}, {std::numbers::pi_v<float> / 10, 0.0f}, {100.0f, -30.0f}};
	for (int Index = 0; Index < 2000; ++Index)
	{
		Directions.emplace_back(Angle(Random), Angle(Random));
	}
	for (int Order = 0; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
	{
		for (const auto& [Azimuth, Elevation] : Directions)
		{
			float Gains[37];
			float Expected[37];
			std::fill(std::begin(Gains), std::end(Gains), 42.0f);
			std::fill(std::begin(Expected), std::end(Expected), 42.0f);
			FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(Order, Azimuth, Elevation, Gains);
			Reference::SoundfieldChannelGains(Order, Azimuth, Elevation, Expected);
			for (int Channel = 0; Channel < 37; ++Channel)
			{
				ASSERT_TRUE(TestSupport::SameBits(Expected[Channel], Gains[Channel]))
					<< "order " << Order << ", channel " << Channel << ", azimuth " << Azimuth << ", elevation "
					<< Elevation;
			}
		}
	}
}
