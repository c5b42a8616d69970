/*
 * Checks the encoding of speaker channels into an ambisonic packet. An accepted call builds
 * EncodingGains, one row per input channel and one column per ambisonic channel, from the speaker
 * directions and the listener's rotation. It writes the packet's samples as input times matrix and
 * sets the packet's channel count and an identity rotation. Some tests check the rows against
 * directions worked out by hand, others take the matrix as given and check the mix. A check
 * recorder collects the reports that bad arguments raise.
 */
#include "SoundFieldEncoder.h"

#include "AmbisonicsFormat.h"
#include "KernelTestData.h"
#include "Layouts.h"
#include "Assertions/CheckRecorder.h"
#include "RandomSamples.h"
#include "Reference/EncodeReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using TestSupport::MakeLayout;
using TestSupport::Positions;

namespace
{
	FAmbisonicsSoundfieldSettings Order(int Value)
	{
		FAmbisonicsSoundfieldSettings Settings;
		Settings.Order = Value;
		return Settings;
	}

	// The expected row in single precision: the harmonics of the order, each multiplied by Scale.
	// Callers compare exactly, so another precision here could break them in the last bits.
	std::vector<float> ScaledGains(int InOrder, float Azimuth, float Elevation, float Scale)
	{
		const int NumChannels = SoundFieldRendering::NumChannelsOfOrder(InOrder);
		std::vector<float> Row(NumChannels, 0.0f);
		FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(InOrder, Azimuth, Elevation, Row.data());
		for (float& Gain : Row)
		{
			Gain *= Scale;
		}
		return Row;
	}

	// Rows lie one after another, so row 2 of order 1 starts at element 8. Nothing here checks the
	// range: Index and NumAmbiChannels must fit the encoder's last call.
	std::vector<float> Row(const FSoundFieldEncoder& Encoder, int Index, int NumAmbiChannels)
	{
		const float* First = Encoder.EncodingGains.GetData() + Index * NumAmbiChannels;
		return std::vector<float>(First, First + NumAmbiChannels);
	}
}

TEST(SoundFieldEncoder, LevelListenerPutsAHorizontalSpeakerOnTheHorizonAtItsOwnAzimuth)
{
	// One speaker at 30° clockwise: azimuth argument −30°, elevation argument the difference of
	// the single- and double-precision π/2 (about 4.4e-8); row halved.
	const auto Layout = MakeLayout({{0, 30, 0, 1}});
	FSoundFieldEncoder Encoder;
	FAmbisonicsSoundfieldBuffer Packet;
	Encoder.EncodeAudioDirectlyFromOutputPositions(TestSupport::RandomBuffer(8, 1), Positions(Layout), Order(1), Packet);

	const float AzimuthArg = static_cast<float>(-0.0 - double(30.0f * 0.017453292f));
	const float ElevationArg = static_cast<float>((1.5707963705062866 - 1.5707963267948966) + double(0.0f));
	EXPECT_EQ(AzimuthArg, -0.5235988f);
	EXPECT_NEAR(ElevationArg, 4.371139e-8f, 1e-14);
	EXPECT_EQ(Row(Encoder, 0, 4), ScaledGains(1, AzimuthArg, ElevationArg, 0.5f));
	EXPECT_EQ(Packet.NumChannels, 4);
	// The listener's rotation is already worked into the gains, so the packet must not carry it
	// again.
	EXPECT_EQ(Packet.Rotation, Vy::Math::TQuat<double>::Identity);
}

TEST(SoundFieldEncoder, ListenerOrientationIsUsedWithoutNormalising)
{
	// Q = (0, 0, 1, 1) rotates forward to F = (−1, 2, 0): azimuth atan2(2, −1), level.
	const auto Layout = MakeLayout({{1, 0, 0, 1}});
	FSoundFieldEncoder Encoder;
	FAmbisonicsSoundfieldBuffer Packet;
	Encoder.EncodeAudioDirectlyFromOutputPositions(
		TestSupport::RandomBuffer(4, 2), Positions(Layout, {0.0, 0.0, 1.0, 1.0}), Order(2), Packet);
	// atan2(2, -1) is about 116.6 degrees, while the normalised quaternion would turn forward by
	// 90, so the two cannot be confused. The 0.0 is the speaker's own azimuth.
	const float AzimuthArg = static_cast<float>(-std::atan2(2.0, -1.0) - 0.0);
	const float ElevationArg = static_cast<float>((1.5707963705062866 - std::acos(0.0)) + 0.0);
	EXPECT_EQ(Row(Encoder, 0, 9), ScaledGains(2, AzimuthArg, ElevationArg, 1.0f / 3.0f));
}

// An order has (order + 1)² channels, so the scale sqrt(1 / channels) is 1 / (order + 1): order 3
// has 16 channels and 0.25. The number of speakers plays no part. The table ends at order 5, so a
// larger MaxAmbisonicOrder needs more entries, or the loop reads past it.
TEST(SoundFieldEncoder, RowScaleFollowsTheAmbisonicChannelCount)
{
	const float Expected[] = {1.0f, 0.5f, 0.33333334f, 0.25f, 0.2f, 0.16666667f};
	const auto Layout = MakeLayout({{0, 0, 0, 1}, {1, 40, 10, 1}});
	for (int InOrder = 0; InOrder <= SoundFieldRendering::MaxAmbisonicOrder; ++InOrder)
	{
		FSoundFieldEncoder Encoder;
		FAmbisonicsSoundfieldBuffer Packet;
		Encoder.EncodeAudioDirectlyFromOutputPositions(TestSupport::RandomBuffer(2, 3), Positions(Layout), Order(InOrder), Packet);
		EXPECT_EQ(std::sqrt(1.0f / float(SoundFieldRendering::NumChannelsOfOrder(InOrder))), Expected[InOrder]);
		EXPECT_EQ(Encoder.EncodingGains[0], Expected[InOrder]) << "channel 0 of a row is 1 × S";
	}
}

TEST(SoundFieldEncoder, CentreAndLowFrequencyChannelsAreSkipped)
{
	const struct
	{
		std::vector<FSpeakerPositionInfo> Speakers;
		std::vector<bool> Encoded;
	} Cases[] = {
		{{{2, 0, 0, 1}}, {true}},                        // a lone centre is encoded
		{{{2, 0, 0, 1}, {0, 330, 0, 1}}, {false, true}}, // otherwise it is not
		{{{3, 0, 0, 1}}, {false}},                       // low frequency never
		{{{3, 0, 0, 1}, {5, 150, 0, 1}, {2, 10, 0, 1}}, {false, true, false}},
	};
	int Checked = 0;
	for (const auto& Case : Cases)
	{
		TArray<FSpeakerPositionInfo> Layout;
		Layout.Append(Case.Speakers.data(), static_cast<int32>(Case.Speakers.size()));
		FSoundFieldEncoder Encoder;
		FAmbisonicsSoundfieldBuffer Packet;
		Encoder.EncodeAudioDirectlyFromOutputPositions(TestSupport::RandomBuffer(Layout.Num() * 3, 4), Positions(Layout), Order(1), Packet);
		for (size_t Channel = 0; Channel < Case.Encoded.size(); ++Channel)
		{
			// Channel 0 of an encoded row is the row scale, which is not zero, so this one gain
			// tells an encoded channel from a skipped one.
			const auto Gains = Row(Encoder, static_cast<int>(Channel), 4);
			EXPECT_EQ(Gains[0] != 0.0f, Case.Encoded[Channel]) << "channel " << Channel;
			++Checked;
		}
	}
	EXPECT_EQ(Checked, 7);
}

TEST(SoundFieldEncoder, OutputIsTheBlockTimesTheGainMatrixBitForBit)
{
	const auto Layout = TestSupport::SevenOne();
	for (int InOrder = 0; InOrder <= SoundFieldRendering::MaxAmbisonicOrder; ++InOrder)
	{
		// 8 * 37 + 5 samples are 37 whole frames of eight channels; the five left over must not
		// produce another frame.
		const AlignedFloatBuffer Input = TestSupport::RandomBuffer(8 * 37 + 5, 10 + InOrder); // trailing partial frame
		FSoundFieldEncoder Encoder;
		FAmbisonicsSoundfieldBuffer Packet;
		Encoder.EncodeAudioDirectlyFromOutputPositions(
			Input, Positions(Layout, {0.1, -0.2, 0.3, 0.9}), Order(InOrder), Packet);
		const int NumAmbi = SoundFieldRendering::NumChannelsOfOrder(InOrder);
		ASSERT_EQ(Packet.AudioBuffer.Num(), 37 * NumAmbi);
		std::vector<float> Expected(37 * NumAmbi);
		Reference::EncodeMix(37, 8, Input.GetData(), NumAmbi, Encoder.EncodingGains.GetData(), Expected.data());
		for (int Index = 0; Index < Packet.AudioBuffer.Num(); ++Index)
		{
			ASSERT_EQ(Packet.AudioBuffer[Index], Expected[Index]) << "order " << InOrder << " sample " << Index;
		}
		// And the product is the one meant: a double-precision product agrees to float rounding.
		double MaxError = 0.0;
		// The reference takes the encoder's own gains and could share a mistake in the mix, so the
		// sum is also formed plainly in double. Gains are read as In * NumAmbi + Ambi, one row per
		// input channel.
		for (int Frame = 0; Frame < 37; ++Frame)
		{
			for (int Ambi = 0; Ambi < NumAmbi; ++Ambi)
			{
				double Sum = 0.0;
				for (int In = 0; In < 8; ++In)
				{
					Sum += double(Input[Frame * 8 + In]) * Encoder.EncodingGains[In * NumAmbi + Ambi];
				}
				MaxError = std::fmax(MaxError, std::fabs(Sum - Packet.AudioBuffer[Frame * NumAmbi + Ambi]));
			}
		}
		EXPECT_LT(MaxError, 1e-6);
	}
}

// Ten samples of four channels are two frames with two samples dropped, and order 2 turns them
// into 2 * 9 = 18. The larger buffer keeps its capacity, PreviousRotation stays and Rotation is
// reset, which the starting values other than identity make visible.
TEST(SoundFieldEncoder, FramesAreWholeAndEmptyInputStillSetsTheFormat)
{
	const auto Layout = MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}, {4, 210, 0, 1}, {5, 150, 0, 1}});
	FSoundFieldEncoder Encoder;
	FAmbisonicsSoundfieldBuffer Packet;
	Packet.PreviousRotation = {0.5, 0.5, 0.5, 0.5};
	Packet.Rotation = {1.0, 0.0, 0.0, 0.0};
	Packet.AudioBuffer = TestSupport::RandomBuffer(500, 5);
	const int32 Capacity = Packet.AudioBuffer.Max();

	Encoder.EncodeAudioDirectlyFromOutputPositions(TestSupport::RandomBuffer(10, 6), Positions(Layout), Order(2), Packet);
	EXPECT_EQ(Packet.AudioBuffer.Num(), 2 * 9);
	EXPECT_EQ(Packet.AudioBuffer.Max(), Capacity);
	EXPECT_EQ(Packet.PreviousRotation, (Vy::Math::TQuat<double>{0.5, 0.5, 0.5, 0.5}));
	EXPECT_EQ(Packet.Rotation, Vy::Math::TQuat<double>::Identity);

	// Cleared so that the 16 below must come from the call without samples. That call still builds
	// the full matrix of 4 rows by 16.
	Packet.NumChannels = 0;
	Encoder.EncodeAudioDirectlyFromOutputPositions(AlignedFloatBuffer(), Positions(Layout), Order(3), Packet);
	EXPECT_EQ(Packet.AudioBuffer.Num(), 0);
	EXPECT_EQ(Packet.NumChannels, 16);
	EXPECT_EQ(Encoder.EncodingGains.Num(), 4 * 16);
	EXPECT_NE(Encoder.EncodingGains[0], 0.0f);
}

// Order 6 has 7² = 49 channels. The order is reported once for each channel that is not skipped,
// here two of three because type 3 is low frequency. The nine input samples still give three
// frames, all silent.
TEST(SoundFieldEncoder, OrderAboveFiveGivesSilenceOfThatWidth)
{
	const auto Layout = MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}, {3, 0, 0, 1}});
	FSoundFieldEncoder Encoder;
	FAmbisonicsSoundfieldBuffer Packet;
	const FScopedCheckRecorder Recorder;
	Encoder.EncodeAudioDirectlyFromOutputPositions(TestSupport::RandomBuffer(9, 7), Positions(Layout), Order(6), Packet);
	EXPECT_EQ(Packet.NumChannels, 49);
	ASSERT_EQ(Packet.AudioBuffer.Num(), 3 * 49);
	for (float Sample : Packet.AudioBuffer)
	{
		ASSERT_EQ(Sample, 0.0f);
	}
	EXPECT_EQ(Recorder.Count("Order >= 0 && Order <= 5"), 2); // once per encoded channel
	EXPECT_EQ(Recorder.GetReports().size(), 2u);
}

// Order -1 gives 0² = 0 channels, and 46340 gives 46341² = 2147488281, just above the largest
// 32-bit int. The sign of a wrapped product would not be enough to tell: for order 100000, 100001²
// wraps to the positive 1410265409. Each case must end in one report and an unchanged packet.
TEST(SoundFieldEncoder, CountsThatCannotBeFormedLeaveTheOutputUntouched)
{
	const auto Layout = MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}});
	const struct { int NumChannels; int InOrder; } Cases[] = {
		{0, 1}, {-3, 1}, {2, -1}, {2, 46340}, {2, 100000}, {2, 2147483647}};
	for (const auto& Case : Cases)
	{
		FSoundfieldSpeakerPositionalData Data = Positions(Layout);
		Data.NumChannels = Case.NumChannels;
		FSoundFieldEncoder Encoder;
		FAmbisonicsSoundfieldBuffer Packet;
		Packet.AudioBuffer.Add(42.0f);
		Packet.NumChannels = 7;
		const FScopedCheckRecorder Recorder;
		Encoder.EncodeAudioDirectlyFromOutputPositions(TestSupport::RandomBuffer(64, 8), Data, Order(Case.InOrder), Packet);
		EXPECT_EQ(Recorder.Count("NumInputChannels > 0 && NumAmbiChannels > 0"), 1)
			<< Case.NumChannels << " channels, order " << Case.InOrder;
		EXPECT_EQ(Recorder.GetReports()[0].File, "Runtime/SoundFieldRendering/Private/Encoder/SoundFieldEncoder.cpp");
		EXPECT_EQ(Packet.NumChannels, 7);
		ASSERT_EQ(Packet.AudioBuffer.Num(), 1);
		EXPECT_EQ(Packet.AudioBuffer[0], 42.0f);
	}
}

// The blocks share one encoder and one packet, so each call must also replace what the one before
// it left. NumChannels sets the number of rows and the frame size; the length of the list does
// not.
TEST(SoundFieldEncoder, MissingOrShortPositionListsAreReported)
{
	FSoundFieldEncoder Encoder;
	FAmbisonicsSoundfieldBuffer Packet;
	{
		FSoundfieldSpeakerPositionalData Data;
		Data.NumChannels = 2;
		const FScopedCheckRecorder Recorder;
		Encoder.EncodeAudioDirectlyFromOutputPositions(TestSupport::RandomBuffer(8, 9), Data, Order(1), Packet);
		EXPECT_EQ(Recorder.Count("InputPositions.ChannelPositions"), 1);
		EXPECT_EQ(Packet.AudioBuffer.Num(), 16);
		for (float Sample : Packet.AudioBuffer)
		{
			EXPECT_EQ(Sample, 0.0f);
		}
	}
	{
		const auto Layout = MakeLayout({{0, 330, 0, 1}});
		FSoundfieldSpeakerPositionalData Data = Positions(Layout);
		Data.NumChannels = 3;
		const FScopedCheckRecorder Recorder;
		Encoder.EncodeAudioDirectlyFromOutputPositions(TestSupport::RandomBuffer(9, 10), Data, Order(1), Packet);
		// The list has one entry for three channels. Entries 1 and 2 are reported one by one and
		// their rows are zero, while channel 0 is still encoded.
		ASSERT_EQ(Recorder.Count("(Index >= 0) & (Index < ArrayNum)"), 2);
		EXPECT_EQ(Recorder.GetReports()[0].Message, "Array index out of bounds: 1 from an array of size 1");
		EXPECT_EQ(Recorder.GetReports()[1].Message, "Array index out of bounds: 2 from an array of size 1");
		EXPECT_NE(Row(Encoder, 0, 4)[0], 0.0f);
		EXPECT_EQ(Row(Encoder, 1, 4), std::vector<float>(4, 0.0f));
		EXPECT_EQ(Row(Encoder, 2, 4), std::vector<float>(4, 0.0f));
	}
	{
		// A longer list: the extra entries are ignored.
		const auto Layout = MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}, {4, 210, 0, 1}});
		FSoundfieldSpeakerPositionalData Data = Positions(Layout);
		Data.NumChannels = 2;
		const FScopedCheckRecorder Recorder;
		Encoder.EncodeAudioDirectlyFromOutputPositions(TestSupport::RandomBuffer(8, 11), Data, Order(1), Packet);
		EXPECT_TRUE(Recorder.IsEmpty());
		// Two rows of four gains; a matrix sized by the three list entries would have 12.
		EXPECT_EQ(Encoder.EncodingGains.Num(), 8);
	}
}

TEST(SoundFieldEncoder, EncodingThePacketsOwnSamplesIsRefused)
{
	// Two channels to order 1 would write four samples per frame over the frames still to read.
	const auto Layout = MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}});
	FSoundFieldEncoder Encoder;
	FAmbisonicsSoundfieldBuffer Packet;
	Packet.AudioBuffer = TestSupport::RandomBuffer(64, 9);
	Packet.NumChannels = 2;
	const std::vector<float> Before(Packet.AudioBuffer.begin(), Packet.AudioBuffer.end());
	const FScopedCheckRecorder Recorder;
	// The same object goes in as input and output, and the check compares the two addresses. The
	// call must return before it builds a matrix, resizes the buffer or sets the channel count.
	Encoder.EncodeAudioDirectlyFromOutputPositions(Packet.AudioBuffer, Positions(Layout), Order(1), Packet);
	EXPECT_EQ(Recorder.Count("&InputData != &OutputData.AudioBuffer"), 1);
	EXPECT_EQ(Recorder.GetReports().size(), 1u);
	EXPECT_EQ(std::vector<float>(Packet.AudioBuffer.begin(), Packet.AudioBuffer.end()), Before);
	EXPECT_EQ(Packet.NumChannels, 2);
	EXPECT_EQ(Encoder.EncodingGains.Num(), 0);
}

TEST(SoundFieldEncoder, EverySampleIsWrittenEvenInReusedStorage)
{
	// The encoder leaves the output's storage unfilled for the mix to write: a packet whose
	// storage held other samples must come out with the mix alone, or zeros without directions.
	const auto Layout = TestSupport::MakeLayout({{0, 330, 0, 1}, {3, 0, 0, 1}, {1, 30, 0, 1}});
	TestSupport::FTestNumbers Numbers(91);
	const std::vector<float> Samples = Numbers.Fill(3 * 50, 0);
	AlignedFloatBuffer Input;
	Input.Append(Samples.data(), static_cast<int32>(Samples.size()));
	FAmbisonicsSoundfieldSettings Settings;
	Settings.Order = 3;
	FSoundFieldEncoder Encoder;
	FAmbisonicsSoundfieldBuffer Packet;
	// Exactly the size of the coming output, so a sample that the mix missed would still hold this
	// marker.
	for (int Index = 0; Index < 50 * 16; ++Index)
	{
		Packet.AudioBuffer.Add(TestSupport::Unwritten);
	}

	Encoder.EncodeAudioDirectlyFromOutputPositions(Input, TestSupport::Positions(Layout), Settings, Packet);
	ASSERT_EQ(Packet.AudioBuffer.Num(), 50 * 16);
	std::vector<float> Expected(50 * 16);
	Reference::EncodeMix(50, 3, Samples.data(), 16, Encoder.EncodingGains.GetData(), Expected.data());
	for (int Index = 0; Index < 50 * 16; ++Index)
	{
		ASSERT_TRUE(TestSupport::SameBits(Expected[Index], Packet.AudioBuffer[Index])) << "sample " << Index;
	}

	for (float& Sample : Packet.AudioBuffer)
	{
		Sample = TestSupport::Unwritten;
	}
	FSoundfieldSpeakerPositionalData NoDirections = TestSupport::Positions(Layout);
	// Without a list there are no gains to mix, and the call has to write the zeros itself because
	// the storage was just filled with markers again.
	NoDirections.ChannelPositions = nullptr;
	const FScopedCheckRecorder Recorder;
	Encoder.EncodeAudioDirectlyFromOutputPositions(Input, NoDirections, Settings, Packet);
	EXPECT_EQ(Recorder.Count("InputPositions.ChannelPositions"), 1);
	ASSERT_EQ(Packet.AudioBuffer.Num(), 50 * 16);
	for (float Sample : Packet.AudioBuffer)
	{
		ASSERT_TRUE(TestSupport::SameBits(0.0f, Sample));
	}
}
