// One listener convention on every speaker path: the listener's yaw turns right, pitch looks up
// and roll lowers the right ear, each by the right-hand rule about the listener's axes down,
// right and ahead. A source where the turned head looks (or at its right ear) is heard as an
// unturned listener hears a source ahead (or at the right).
#include "AmbisonicsFormat.h"
#include "DesignedDecoder.h"
#include "Layouts.h"
#include "ListenerAngles.h"
#include "SoundFieldDecoder.h"
#include "SphericalHarmonicCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
	using namespace ListenerTesting;

	// A one-frame packet: a plane wave from Direction at Order.
	FAmbisonicsSoundfieldBuffer PlaneWave(const FVector& Direction, int32 Order)
	{
		FAmbisonicsSoundfieldBuffer Packet;
		Packet.NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		Packet.AudioBuffer.AddZeroed(Packet.NumChannels);
		FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(Order, static_cast<float>(std::atan2(Direction[1], Direction[0])),
			static_cast<float>(std::asin(std::clamp(Direction[2], -1.0, 1.0))), Packet.AudioBuffer.GetData());
		return Packet;
	}

	// A ring of 8 at 0, 45, … 315 clockwise (no channel the direct decode leaves out), 4 at 45°
	// up and 4 at 30° down.
	TArray<FSpeakerPositionInfo> Room()
	{
		return TestSupport::MakeLayout({{0, 0, 0, 1}, {1, 45, 0, 1}, {4, 90, 0, 1}, {5, 135, 0, 1}, {6, 180, 0, 1},
			{7, 225, 0, 1}, {9, 270, 0, 1}, {10, 315, 0, 1}, {12, 315, 45, 1}, {14, 45, 45, 1}, {15, 225, 45, 1},
			{17, 135, 45, 1}, {18, 0, -30, 1}, {19, 90, -30, 1}, {20, 180, -30, 1}, {21, 270, -30, 1}});
	}

	struct FCase
	{
		FAngles Angles;
		FVector OfTheHead;
	};
	const FCase Cases[] = {{{30, 0, 0}, Ahead}, {{-70, 0, 0}, Ahead}, {{0, 30, 0}, Ahead}, {{0, -40, 0}, Ahead},
		{{0, 0, 30}, Right}, {{0, 0, 30}, Above}, {{0, 0, -50}, Above}, {{-50, 20, 40}, Ahead}, {{-50, 20, 40}, Right},
		{{120, -35, 70}, Above}};

	AlignedFloatBuffer Zeros(int32 NumSamples)
	{
		AlignedFloatBuffer Buffer;
		Buffer.AddZeroed(NumSamples);
		return Buffer;
	}
}

// Every designed decoder, turned: the source placed where the turned head points is decoded as
// the unturned listener's source at that direction of the head.
TEST(ListenerConvention, DesignedDecodersHearTheSourceWhereTheHeadPoints)
{
	const TArray<FSpeakerPositionInfo> Speakers = Room();
	int32 NumCases = 0;
	for (const EDecoderMethod Method : {EDecoderMethod::Sampling, EDecoderMethod::AllRad, EDecoderMethod::Epad})
	{
		for (const int32 Order : {1, 3, 5})
		{
			FDesignedDecoder Decoder(DesignDecoder({Method, EOrderWeighting::MaxRe, EGainNormalisation::Energy, Order}, Speakers));
			for (const FCase& Case : Cases)
			{
				AlignedFloatBuffer Heard = Zeros(Speakers.Num());
				AlignedFloatBuffer Expected = Zeros(Speakers.Num());
				ASSERT_TRUE(Decoder.Decode(PlaneWave(InTheWorld(Case.Angles, Case.OfTheHead), Order), ListenerOf(Case.Angles), Heard));
				ASSERT_TRUE(Decoder.Decode(PlaneWave(Case.OfTheHead, Order), FQuat::Identity, Expected));
				for (int32 Speaker = 0; Speaker < Speakers.Num(); ++Speaker)
				{
					ASSERT_NEAR(Heard.GetData()[Speaker], Expected.GetData()[Speaker], 2e-5)
						<< "method " << int(Method) << " order " << Order << ", yaw " << Case.Angles.Yaw << " pitch "
						<< Case.Angles.Pitch << " roll " << Case.Angles.Roll << ", speaker " << Speaker;
				}
				++NumCases;
			}
		}
	}
	EXPECT_EQ(NumCases, 3 * 3 * 10);
}

// The direct decode turns its speakers by the yaw and shifts their elevations by the pitch (not
// a rotation), and leaves the roll out: the speaker ahead takes what it takes unturned for a
// source ahead and is the loudest; a yaw alone is a true rotation.
TEST(ListenerConvention, TheDirectDecodeHearsTheSourceWhereTheHeadLooks)
{
	const TArray<FSpeakerPositionInfo> Speakers = Room();
	int32 NumCases = 0;
	for (const int32 Order : {1, 3, 5})
	{
		for (const FCase& Case : Cases)
		{
			if (Case.OfTheHead != Ahead)
			{
				continue;
			}
			FSoundFieldDecoder Decoder;
			AlignedFloatBuffer Heard = Zeros(Speakers.Num());
			AlignedFloatBuffer Expected = Zeros(Speakers.Num());
			Decoder.DecodeAudioDirectlyToDeviceOutputPositions(PlaneWave(InTheWorld(Case.Angles, Ahead), Order),
				TestSupport::Positions(Speakers, ListenerOf(Case.Angles)), Heard);
			FSoundFieldDecoder Unturned;
			Unturned.DecodeAudioDirectlyToDeviceOutputPositions(PlaneWave(Ahead, Order), TestSupport::Positions(Speakers), Expected);
			const bool bYawAlone = Case.Angles.Pitch == 0.0 && Case.Angles.Roll == 0.0;
			for (int32 Speaker = 0; Speaker < Speakers.Num(); ++Speaker)
			{
				if (bYawAlone || Speaker == 0)
				{
					ASSERT_NEAR(Heard.GetData()[Speaker], Expected.GetData()[Speaker], 2e-5)
						<< "order " << Order << ", yaw " << Case.Angles.Yaw << " pitch " << Case.Angles.Pitch << ", speaker " << Speaker;
				}
				ASSERT_LE(Heard.GetData()[Speaker], Heard.GetData()[0]) << "order " << Order << ", speaker " << Speaker;
			}
			++NumCases;
		}
	}
	EXPECT_EQ(NumCases, 3 * 5);
}

// The 7.1 path (first order through its ring of virtual speakers): once its glide to the
// listener's orientation has ended, the source placed where the turned head points is decoded as
// the unturned listener's source at that direction of the head, for a yaw, a pitch or a roll
// alone (angles together it composes in the first-order functions' own order, docs/Rotation.md).
TEST(ListenerConvention, TheSevenOnePathHearsTheSourceWhereTheHeadPoints)
{
	const TArray<FSpeakerPositionInfo> Device = TestSupport::SevenOne();
	constexpr int32 NumFrames = 2048;
	const auto Held = [](const FVector& Direction)
	{
		const FAmbisonicsSoundfieldBuffer Wave = PlaneWave(Direction, 1);
		FAmbisonicsSoundfieldBuffer Packet;
		Packet.NumChannels = 4;
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			Packet.AudioBuffer.Append(Wave.AudioBuffer.GetData(), 4);
		}
		return Packet;
	};
	int32 NumCases = 0;
	for (const FCase& Case : Cases)
	{
		if ((Case.Angles.Yaw != 0.0) + (Case.Angles.Pitch != 0.0) + (Case.Angles.Roll != 0.0) > 1)
		{
			continue;
		}
		++NumCases;
		FSoundFieldDecoder Turned, Unturned;
		AlignedFloatBuffer Heard = Zeros(8 * NumFrames);
		AlignedFloatBuffer Expected = Zeros(8 * NumFrames);
		Turned.DecodeAudioToSevenOneAndDownmixToDevice(Held(InTheWorld(Case.Angles, Case.OfTheHead)),
			TestSupport::Positions(Device, ListenerOf(Case.Angles)), Heard);
		Unturned.DecodeAudioToSevenOneAndDownmixToDevice(Held(Case.OfTheHead), TestSupport::Positions(Device), Expected);
		for (int32 Speaker = 0; Speaker < 8; ++Speaker)
		{
			// The path turns its ring by angles in single precision.
			EXPECT_NEAR(Heard.GetData()[8 * (NumFrames - 1) + Speaker], Expected.GetData()[8 * (NumFrames - 1) + Speaker], 5e-4)
				<< "yaw " << Case.Angles.Yaw << " pitch " << Case.Angles.Pitch << " roll " << Case.Angles.Roll << ", speaker " << Speaker;
		}
	}
	EXPECT_EQ(NumCases, 7);
}
