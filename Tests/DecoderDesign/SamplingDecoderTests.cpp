/*
 * Checks the gain matrices of the sampling design in three independent ways. With module weighting
 * and no normalisation they must equal, bit for bit, the matrix the direct decode leaves in
 * CurrentSpeakerGains, and give the same samples. With basic weighting each row is rebuilt from
 * closed-form harmonics. The two normalisations are checked by averaging the decoded gains over a
 * grid of source directions. Gains are stored row by row, one speaker after another.
 */
#include "AmbisonicsFormat.h"
#include "DecoderDesign.h"
#include "DecoderDesignTestSupport.h"
#include "Layouts.h"
#include "RandomSamples.h"
#include "SoundFieldDecoder.h"
#include "SphericalHarmonicsClosedForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
	// Narrows the angles to float once, so that the design and the direct decode start from the
	// same rounded values; the comparison by bits depends on that.
	TArray<FSpeakerPositionInfo> ToPositions(const std::vector<FDesignSpeaker>& Speakers)
	{
		TArray<FSpeakerPositionInfo> Positions;
		for (const FDesignSpeaker& Speaker : Speakers)
		{
			Positions.Add(FSpeakerPositionInfo{Speaker.Channel, static_cast<float>(Speaker.Azimuth),
				static_cast<float>(Speaker.Elevation), 1.0f});
		}
		return Positions;
	}

	std::vector<std::vector<FDesignSpeaker>> RoomLayouts()
	{
		// A dome of odd angles besides the named layouts: nothing in the rows may depend on them
		// being round numbers.
		return {DesignTestSupport::FiveOne(), DesignTestSupport::SevenOne(), DesignTestSupport::SevenOneFour(),
			{{0, 17.3, 12.7}, {1, 101.9, -33.1}, {4, 233.3, 61.0}, {9, 298.8, -5.5}, {12, 180.0, 89.0}}};
	}

	// The module's direct decode of one unturned block leaves its gain matrix behind.
	TEST(SamplingDecoder, ModuleWeightingIsTheDirectDecodeBitForBit)
	{
		// One decoder serves all layouts and orders, so the sample comparison below also fails if
		// gains from an earlier layout or order are still heard in a later block.
		FSoundFieldDecoder Decoder;
		int NumCompared = 0;
		for (const std::vector<FDesignSpeaker>& Speakers : RoomLayouts())
		{
			const TArray<FSpeakerPositionInfo> Positions = ToPositions(Speakers);
			for (int32 Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
			{
				const int32 NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
				FAmbisonicsSoundfieldBuffer Packet;
				Packet.NumChannels = NumChannels;
				Packet.AudioBuffer = TestSupport::RandomBuffer(NumChannels * 37, 1234 + Order);
				AlignedFloatBuffer Direct;
				Direct.AddZeroed(37 * Positions.Num());
				Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Packet, TestSupport::Positions(Positions), Direct);

				const FDecoderDesign Design = DesignDecoder(
					{EDecoderMethod::Sampling, EOrderWeighting::Module, EGainNormalisation::None, Order}, Positions);
				ASSERT_TRUE(Design.IsValid()) << Design.Error;
				ASSERT_EQ(Design.Gains.size(), static_cast<size_t>(Decoder.CurrentSpeakerGains.Num()));
				// Comparing bytes is stricter than comparing floats: it also tells 0 from -0.
				EXPECT_EQ(std::memcmp(Design.Gains.data(), Decoder.CurrentSpeakerGains.GetData(),
							  sizeof(float) * Design.Gains.size()),
					0)
					<< Speakers.size() << " speakers, order " << Order;

				// And the same matrix through the static loops gives the same samples.
				AlignedFloatBuffer Designed;
				Designed.AddZeroed(37 * Positions.Num());
				DesignTestSupport::DecodeThroughLoops(
					37, Positions.Num(), Packet.AudioBuffer.GetData(), NumChannels, Design.Gains, Designed.GetData());
				EXPECT_EQ(std::memcmp(Designed.GetData(), Direct.GetData(), sizeof(float) * Direct.Num()), 0);
				++NumCompared;
			}
		}
		// Four layouts times five orders; the count fails if a loop is cut short.
		EXPECT_EQ(NumCompared, 20);
	}

	// Basic weighting: g_l = (1/L) Σ (2n + 1) Y_nm(speaker) Y_nm(source), each row the closed
	// form's harmonics of its speaker times (2n + 1) / L.
	TEST(SamplingDecoder, BasicRowsAreTheClosedFormHarmonicsTimesTwoNPlusOneOverL)
	{
		const std::vector<FDesignSpeaker> Speakers = RoomLayouts().back();
		for (int32 Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
		{
			const FDecoderDesign Design =
				DesignDecoder({EDecoderMethod::Sampling, EOrderWeighting::Basic, EGainNormalisation::None, Order}, Speakers);
			ASSERT_TRUE(Design.IsValid());
			const int32 NumChannels = Design.GetNumAmbiChannels();
			for (size_t Row = 0; Row < Speakers.size(); ++Row)
			{
				// Speaker azimuths and the harmonics' azimuths turn in opposite senses, hence the
				// minus. Elevations agree.
				const std::vector<double> Expected = TestSupport::Sn3dGains(Order,
					-Speakers[Row].Azimuth * std::numbers::pi / 180.0, Speakers[Row].Elevation * std::numbers::pi / 180.0);
				for (int32 Channel = 0; Channel < NumChannels; ++Channel)
				{
					// Degree n fills channels n² to n² + 2n, so the truncated root finds it:
					// channel 8 gives 2.83 and so degree 2, channel 9 gives degree 3. With 5
					// speakers a channel of degree 1 is then scaled by 3 / 5.
					const int Degree = static_cast<int>(std::sqrt(static_cast<double>(Channel)));
					EXPECT_NEAR(Design.Gains[Row * NumChannels + Channel],
						Expected[Channel] * (2.0 * Degree + 1.0) / static_cast<double>(Speakers.size()), 2e-7)
						<< "order " << Order << " row " << Row << " channel " << Channel;
				}
			}
		}
	}

	// Energy normalisation: the sphere average of Σ g² is 1; amplitude: that of Σ g is 1.
	// Checked by a brute-force average over a fine grid with the closed-form harmonics.
	TEST(SamplingDecoder, NormalisationsSetTheirSphereAveragesToOne)
	{
		const std::vector<FDesignSpeaker> Speakers = DesignTestSupport::SevenOneFour();
		for (const EGainNormalisation Normalisation : {EGainNormalisation::Energy, EGainNormalisation::Amplitude})
		{
			const int32 Order = 3;
			const FDecoderDesign Design =
				DesignDecoder({EDecoderMethod::Sampling, EOrderWeighting::MaxRe, Normalisation, Order}, Speakers);
			ASSERT_TRUE(Design.IsValid());
			double Sum = 0.0;
			double Area = 0.0;
			// The grid samples the centres of one-degree cells, 180 bands of 360. A cell's area
			// shrinks with the cosine of its elevation, so each direction is weighted by it;
			// without that the crowded cells near the poles would count too much.
			for (double Elevation = -89.5; Elevation < 90.0; Elevation += 1.0)
			{
				const double Weight = std::cos(Elevation * std::numbers::pi / 180.0);
				for (double Azimuth = 0.5; Azimuth < 360.0; Azimuth += 1.0)
				{
					// No minus is needed here: the grid covers the full circle evenly, so either
					// sense of turning visits the same azimuths.
					const std::vector<double> Source = TestSupport::Sn3dGains(
						Order, Azimuth * std::numbers::pi / 180.0, Elevation * std::numbers::pi / 180.0);
					for (size_t Row = 0; Row < Speakers.size(); ++Row)
					{
						double Gain = 0.0;
						for (int32 Channel = 0; Channel < 16; ++Channel)
						{
							Gain += Design.Gains[Row * 16 + Channel] * Source[Channel];
						}
						// Sum gathers every speaker's term while Area grows once per direction, so
						// the quotient is the average of the sum over speakers, not of a single
						// speaker's gain.
						Sum += Weight * (Normalisation == EGainNormalisation::Energy ? Gain * Gain : Gain);
					}
					Area += Weight;
				}
			}
			EXPECT_NEAR(Sum / Area, 1.0, 1e-4) << GetGainNormalisationName(Normalisation);
		}
	}
}
