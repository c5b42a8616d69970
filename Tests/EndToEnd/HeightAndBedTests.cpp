// The geometry of the format against AmbiX (x ahead, y left, z up; elevation above the
// horizon): a bed encoded and decoded to its own layout comes back to its own speakers, and a
// plane wave from above reaches the speakers above.
#include "AmbisonicsFormat.h"
#include "SoundFieldDecoder.h"
#include "SoundFieldEncoder.h"

#include "DecoderTestSupport.h"
#include "Layouts.h"
#include "MainMixerDevice.h"
#include "SphericalHarmonicsClosedForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace TestSupport;
using TestSupport::Positions;

namespace
{
	// Energy per output speaker of a decoded block.
	std::vector<double> SpeakerEnergies(const AlignedFloatBuffer& Output, int NumSpeakers)
	{
		std::vector<double> Energies(NumSpeakers, 0.0);
		for (int Index = 0; Index < Output.Num(); ++Index)
		{
			Energies[Index % NumSpeakers] += double(Output.GetData()[Index]) * Output.GetData()[Index];
		}
		return Energies;
	}

	// Yaw 40° about z, then pitch 25° about y, then roll 15° about x.
	Vy::Math::TQuat<double> TurnedTiltedAndRolled()
	{
		const auto Multiply = [](const Vy::Math::TQuat<double>& A, const Vy::Math::TQuat<double>& B) {
			return Vy::Math::TQuat<double>(A.W * B.X + A.X * B.W + A.Y * B.Z - A.Z * B.Y,
				A.W * B.Y - A.X * B.Z + A.Y * B.W + A.Z * B.X, A.W * B.Z + A.X * B.Y - A.Y * B.X + A.Z * B.W,
				A.W * B.W - A.X * B.X - A.Y * B.Y - A.Z * B.Z);
		};
		return Multiply(Multiply(AxisAngle(0, 0, 1, 40), AxisAngle(0, 1, 0, 25)), AxisAngle(1, 0, 0, 15));
	}
}

TEST(HeightAndBeds, EachBedChannelComesBackLoudestAtItsOwnSpeaker)
{
	TestSupport::FMainMixerDevice Main;
	constexpr int NumFrames = 16;
	int Checked = 0;
	for (const int NumSpeakers : {6, 8, 12})
	{
		const TArray<FSpeakerPositionInfo>& Layout = *FSoundFieldDecoder::GetDefaultChannelPositions(NumSpeakers);
		for (int Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
		{
			for (const Vy::Math::TQuat<double>& Listener : {Vy::Math::TQuat<double>::Identity, TurnedTiltedAndRolled()})
			{
				for (int Speaker = 0; Speaker < NumSpeakers; ++Speaker)
				{
					const int Id = Layout.GetData()[Speaker].Channel;
					if (Id == 2 || Id == 3)
					{
						continue; // centre and low frequency are not part of the soundfield
					}
					AlignedFloatBuffer Bed;
					Bed.AddZeroed(NumFrames * NumSpeakers);
					for (int Frame = 0; Frame < NumFrames; ++Frame)
					{
						Bed.GetData()[Frame * NumSpeakers + Speaker] = 0.5f;
					}
					FAmbisonicsSoundfieldSettings Settings;
					Settings.Order = Order;
					FSoundFieldEncoder Encoder;
					FAmbisonicsSoundfieldBuffer Encoded;
					Encoder.EncodeAudioDirectlyFromOutputPositions(Bed, Positions(Layout, Listener), Settings, Encoded);
					FSoundFieldDecoder Decoder;
					AlignedFloatBuffer Output;
					Output.AddZeroed(NumFrames * NumSpeakers);
					Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Encoded, Positions(Layout, Listener), Output);

					std::vector<double> Energies = SpeakerEnergies(Output, NumSpeakers);
					const double Own = Energies[Speaker];
					Energies[Speaker] = 0.0;
					const double Next = *std::max_element(Energies.begin(), Energies.end());
					// Clearly above: at least 0.5 dB over the next speaker. The closest pair, a
					// back and a side speaker 40° apart, is 0.9 dB apart at order 1 and more at
					// higher orders; with a bed encoded straight down every speaker ties.
					EXPECT_GT(10.0 * std::log10(Own / Next), 0.5)
						<< NumSpeakers << " speakers, order " << Order << ", speaker " << Speaker;
					++Checked;
				}
			}
		}
	}
	EXPECT_EQ(Checked, 2 * 5 * (4 + 6 + 10));
}

TEST(HeightAndBeds, AWaveFromAboveReachesTheTopSpeakersAndOneFromBelowDoesNot)
{
	// AmbiX plane waves from 45° above and below the front, from the closed-form harmonics.
	TestSupport::FMainMixerDevice Main;
	const TArray<FSpeakerPositionInfo>& Layout = *FSoundFieldDecoder::GetDefaultChannelPositions(12);
	for (const int Order : {1, 3})
	{
		double TopEnergy[2] = {};
		for (const int Side : {0, 1})
		{
			const double Elevation = (Side == 0 ? 45.0 : -45.0) * std::numbers::pi / 180.0;
			const std::vector<double> Wave = TestSupport::Sn3dGains(Order, 0.0, Elevation);
			std::vector<float> Samples(Wave.begin(), Wave.end());
			FSoundFieldDecoder Decoder;
			AlignedFloatBuffer Output;
			Output.AddZeroed(12);
			Decoder.DecodeAudioDirectlyToDeviceOutputPositions(
				MakePacket(static_cast<int>(Samples.size()), Samples), Positions(Layout), Output);
			const std::vector<double> Energies = SpeakerEnergies(Output, 12);
			for (int Speaker = 0; Speaker < 12; ++Speaker)
			{
				if (Layout.GetData()[Speaker].Elevation > 0.0f)
				{
					TopEnergy[Side] += Energies[Speaker];
				}
			}
		}
		EXPECT_GT(TopEnergy[0], 4.0 * TopEnergy[1]) << "order " << Order;
	}
}
