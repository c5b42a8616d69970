// A block encoded from a speaker layout, carried in a packet that is duplicated, saved and
// loaded on the way, and decoded to the device's default positions.
#include "AmbisonicsFormat.h"
#include "SoundFieldDecoder.h"
#include "SoundFieldEncoder.h"

#include "DecoderTestSupport.h"
#include "Layouts.h"
#include "MainMixerDevice.h"
#include "Assertions/CheckRecorder.h"
#include "Reference/DecodeReference.h"
#include "SevenOneTestSupport.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace TestSupport;
using TestSupport::Positions;

namespace
{
	// Duplicates the packet, saves the duplicate and loads it into a fresh packet.
	FAmbisonicsSoundfieldBuffer CarryThroughThePipeline(const FAmbisonicsSoundfieldBuffer& Encoded)
	{
		// From here on the packet is handled through the general packet interface, which is why
		// reading its rotation further down needs a cast.
		const std::unique_ptr<ISoundfieldPacket> Copy = Encoded.Duplicate();
		TArray<uint8> Bytes;
		FMemoryWriter Writer(Bytes);
		Copy->Serialize(Writer);
		EXPECT_FALSE(Writer.IsError());
		// Pins the saved size: eight bytes besides the samples, then four bytes per float. At
		// order 1 with 64 frames there are 4 * 64 = 256 samples, so 8 + 1024 = 1032 bytes.
		EXPECT_EQ(Bytes.Num(), 8 + 4 * Encoded.AudioBuffer.Num());

		FAmbisonicsSoundfieldBuffer Loaded;
		FMemoryReader Reader(Bytes);
		Loaded.Serialize(Reader);
		EXPECT_FALSE(Reader.IsError());
		// The cast relies on Duplicate returning the same packet type it was called on. The
		// rotation is read from the duplicate, not from Encoded, so the result holds only what
		// came through the two steps.
		Loaded.Rotation = static_cast<const FAmbisonicsSoundfieldBuffer&>(*Copy).Rotation; // not serialised
		return Loaded;
	}
}

// For each order, one random 7.1 block is encoded and carried once, then decoded to four layouts
// and compared with the reference decode.
TEST(EndToEnd, EncodedBlockSurvivesThePacketAndDecodesToDefaultLayouts)
{
	TestSupport::FMainMixerDevice Main;
	// The fixed seed makes every run repeat. Samples, source rotation and listener rotations all
	// draw from this one generator, so an added or moved draw changes all the values after it.
	std::mt19937 Random(2024);
	const TArray<FSpeakerPositionInfo> Source = TestSupport::SevenOne();
	constexpr int NumFrames = 64;
	for (int Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
	{
		const AlignedFloatBuffer Input = ToBuffer(RandomSamples(NumFrames * Source.Num(), Random()));
		FAmbisonicsSoundfieldSettings Settings;
		Settings.Order = Order;
		FSoundFieldEncoder Encoder;
		FAmbisonicsSoundfieldBuffer Encoded;
		Encoder.EncodeAudioDirectlyFromOutputPositions(Input, Positions(Source, RandomRotation(Random)), Settings, Encoded);
		const int NumAmbiChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		// An assertion that ends the test, because this count is the frame stride the reference
		// decode uses to walk the samples: 4 at order 1, 9 at order 2, 36 at order 5.
		ASSERT_EQ(Encoded.NumChannels, NumAmbiChannels);

		const FAmbisonicsSoundfieldBuffer Carried = CarryThroughThePipeline(Encoded);
		ASSERT_EQ(Carried.NumChannels, NumAmbiChannels);
		// Bit equality here lets the reference below read Encoded while the decoder reads Carried.
		ASSERT_EQ(CountDifferentBits(ToVector(Carried.AudioBuffer), ToVector(Encoded.AudioBuffer)), 0);

		for (int NumSpeakers : {2, 6, 8, 12})
		{
			const TArray<FSpeakerPositionInfo>* Layout = FSoundFieldDecoder::GetDefaultChannelPositions(NumSpeakers);
			ASSERT_NE(Layout, nullptr);
			const auto Listener = RandomRotation(Random);
			// Created before the decode so that any check reported during it is caught; the list
			// must still be empty afterwards.
			FScopedCheckRecorder Recorder;
			// A new decoder for each layout, so nothing kept from a previous layout or order can
			// enter this block.
			FSoundFieldDecoder Decoder;
			AlignedFloatBuffer Output;
			Output.AddZeroed(NumFrames * NumSpeakers);
			Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Carried, Positions(*Layout, Listener), Output);
			EXPECT_TRUE(Recorder.IsEmpty());

			const auto Gains = Reference::DirectDecodeGains(Order, NumAmbiChannels, ToVector(*Layout), Listener);
			std::vector<float> Expected(NumFrames * NumSpeakers, 0.0f);
			// The reference gets the same listener rotation and the samples from before the carry.
			Reference::DirectDecode(NumFrames, NumSpeakers, Encoded.AudioBuffer.GetData(), NumAmbiChannels, Gains.data(),
				Expected.data());
			// No tolerance: the reference has to round just as the decoder does, so reordering the
			// sums in either one can fail this.
			EXPECT_EQ(CountDifferentBits(ToVector(Output), Expected), 0) << "order " << Order << " to " << NumSpeakers;

			// Centre and low frequency (channels 2 and 3 of 5.1, 7.1 and 7.1.4) stay silent;
			// every other speaker, the elevated ones of 7.1.4 included, carries signal.
			for (int Speaker = 0; Speaker < NumSpeakers; ++Speaker)
			{
				// The role of a speaker is taken from its Channel value, not from its place in the
				// layout.
				const int Id = Layout->GetData()[Speaker].Channel;
				double Energy = 0.0;
				for (int Frame = 0; Frame < NumFrames; ++Frame)
				{
					// Squares of floats summed in double do not underflow, so a sum of exactly
					// zero means every sample was zero. A NaN sample fails both expectations
					// below.
					Energy += double(Output.GetData()[Frame * NumSpeakers + Speaker]) * Output.GetData()[Frame * NumSpeakers + Speaker];
				}
				if (Id == 2 || Id == 3)
				{
					EXPECT_EQ(Energy, 0.0) << NumSpeakers << " speaker " << Speaker;
				}
				else
				{
					EXPECT_GT(Energy, 1e-6) << NumSpeakers << " speaker " << Speaker;
				}
			}
		}
	}
}

TEST(EndToEnd, SevenOneFourHeightsSeeTheElevationOfTheField)
{
	// A field with only its upward component (channel 2, z) reaches the four speakers 45° above
	// 7.1.4 with one positive gain, sin 45° × √(1/12), and leaves the horizontal ring near zero.
	TestSupport::FMainMixerDevice Main;
	const TArray<FSpeakerPositionInfo>& Layout = *FSoundFieldDecoder::GetDefaultChannelPositions(12);
	constexpr int NumFrames = 8;
	std::vector<float> Samples;
	for (int Frame = 0; Frame < NumFrames; ++Frame)
	{
		// Four channels make this an order 1 packet, and with every frame alike the output must be
		// constant over the block.
		Samples.insert(Samples.end(), {0.0f, 0.0f, 1.0f, 0.0f});
	}
	const auto Carried = CarryThroughThePipeline(MakePacket(4, Samples));
	FSoundFieldDecoder Decoder;
	AlignedFloatBuffer Output;
	Output.AddZeroed(NumFrames * 12);
	Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Carried, Positions(Layout), Output);
	// Frame 0 of speaker 8, the first of the four raised speakers; the loop below holds all the
	// others to this value.
	const float Height = Output.GetData()[8];
	// 0.70711 * 0.28868 is about 0.20412.
	EXPECT_NEAR(Height, std::sin(45.0 * 3.14159265358979 / 180.0) * std::sqrt(1.0 / 12.0), 1e-6);
	for (int Frame = 0; Frame < NumFrames; ++Frame)
	{
		for (int Speaker = 0; Speaker < 8; ++Speaker)
		{
			EXPECT_NEAR(Output.GetData()[Frame * 12 + Speaker], 0.0f, 1e-7);
		}
		for (int Speaker = 8; Speaker < 12; ++Speaker)
		{
			// Exact equality over all frames also rules out a gain ramp within this first block.
			EXPECT_EQ(Output.GetData()[Frame * 12 + Speaker], Height);
		}
	}
}

TEST(EndToEnd, EncodedBlockDecodesThroughSevenOneToDefaultLayouts)
{
	// Any order reaches the 7.1 path through its first-order part; after a settling block the
	// device block is the mixdown of the steady intermediate.
	TestSupport::FMainMixerDevice Main;
	std::mt19937 Random(77);
	const TArray<FSpeakerPositionInfo> Source = TestSupport::SevenOne();
	constexpr int NumFrames = 32;
	for (int Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
	{
		FAmbisonicsSoundfieldSettings Settings;
		Settings.Order = Order;
		FSoundFieldEncoder Encoder;
		FAmbisonicsSoundfieldBuffer Encoded;
		Encoder.EncodeAudioDirectlyFromOutputPositions(ToBuffer(RandomSamples(NumFrames * 8, Random())), Positions(Source),
			Settings, Encoded);
		FAmbisonicsSoundfieldBuffer Carried = CarryThroughThePipeline(Encoded);
		// Set after the carry, replacing the rotation that came with it, so the expected gains can
		// be built from a known turn.
		Carried.Rotation = AxisAngle(0, 0, 1, 20); // the packet's own orientation
		const int NumAmbiChannels = Encoded.NumChannels;

		for (int NumSpeakers : {2, 6, 8, 12})
		{
			const TArray<FSpeakerPositionInfo>& Layout = *FSoundFieldDecoder::GetDefaultChannelPositions(NumSpeakers);
			// Turned about a different axis from the packet. The two turns do not commute, so
			// multiplying them in the wrong order would give other gains.
			const auto Device = AxisAngle(0, 1, 0, -10);
			FScopedCheckRecorder Recorder;
			FSoundFieldDecoder Decoder;
			AlignedFloatBuffer Output;
			Output.AddZeroed(NumFrames * NumSpeakers);
			// Both calls write the same buffer and only the second result is compared; the
			// recorder covers both.
			Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Carried, Positions(Layout, Device), Output);
			Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Carried, Positions(Layout, Device), Output);
			EXPECT_TRUE(Recorder.IsEmpty());

			// The decoder's own virtual speaker gains are the starting point, turned by the packet
			// rotation first and the device rotation after it.
			const auto Gains = TestSupport::RotatedGains(Decoder.VirtualSpeakerGains, Reference::Multiply(Device, Carried.Rotation));
			const auto Intermediate = Reference::SteadySevenOne(ToVector(Encoded.AudioBuffer), NumAmbiChannels, NumFrames, Gains);
			AlignedFloatBuffer Map;
			// The map is laid out by input channel, then output speaker: for stereo, the gain of
			// channel 3 into speaker 1 is at 3 * 2 + 1 = 7.
			ASSERT_TRUE(Audio::FMixerDevice::Get2DChannelMap(false, 8, NumSpeakers, false, Map));
			for (int Frame = 0; Frame < NumFrames; ++Frame)
			{
				for (int Speaker = 0; Speaker < NumSpeakers; ++Speaker)
				{
					// This value stands only for 8 speakers, where the intermediate is the output
					// without any map. The remainder keeps the index inside the frame for 12
					// speakers, where speaker 10 reads channel 2 before the value is replaced.
					float Expected = Intermediate[Frame * 8 + Speaker % 8];
					if (NumSpeakers != 8)
					{
						Expected = 0.0f;
						for (int Channel = 0; Channel < 8; ++Channel)
						{
							// Summed in rising channel order, which matters because the result is
							// compared bit by bit.
							Expected += Intermediate[Frame * 8 + Channel] * Map.GetData()[Channel * NumSpeakers + Speaker];
						}
					}
					ASSERT_TRUE(SameBits(Output.GetData()[Frame * NumSpeakers + Speaker], Expected))
						<< "order " << Order << " to " << NumSpeakers << " frame " << Frame << " speaker " << Speaker;
				}
			}
		}
	}
}
