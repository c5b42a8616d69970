// Steady processing allocates nothing, on every path and at every kernel level: once block sizes
// and channel counts stop growing, the module's arrays keep their storage and the kernels keep
// their rearranged gains and staged samples on the stack. One table, a case per path.
#include "AmbisonicsSoundfieldBuffer.h"
#include "DecoderTestSupport.h"
#include "Memory/Memory.h"
#include "KernelLevelFixture.h"
#include "KernelTestData.h"
#include "Layouts.h"
#include "MainMixerDevice.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "SoundFieldDecoder.h"
#include "SoundFieldEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
	using FQuat = Vy::Math::TQuat<double>;
	using TestSupport::AxisAngle;
	using TestSupport::Positions;
	using TestSupport::RandomSamples;

	class SteadyAllocation : public TestSupport::FKernelLevelTest
	{
	};
	SFR_INSTANTIATE_FOR_EVERY_KERNEL_TARGET(SteadyAllocation);

	// A packet of kernel test numbers (no special values).
	FAmbisonicsSoundfieldBuffer MakeTestNumberPacket(int NumChannels, int NumFrames, unsigned Seed)
	{
		TestSupport::FTestNumbers Numbers(Seed);
		FAmbisonicsSoundfieldBuffer Packet;
		Packet.NumChannels = NumChannels;
		for (float Sample : Numbers.Fill(size_t(NumChannels) * NumFrames, 0))
		{
			Packet.AudioBuffer.Add(Sample);
		}
		return Packet;
	}

	struct FAllocationCount
	{
		uint64 Allocations = 0;
		uint64 Frees = 0;
	};

	// Runs NumWarmUpBlocks blocks, which may allocate, with the indices −NumWarmUpBlocks to −1,
	// then counts the allocations and frees of NumCountedBlocks blocks with the indices 0, 1, ….
	FAllocationCount CountSteadyBlocks(int NumWarmUpBlocks, int NumCountedBlocks, const std::function<void(int)>& Block)
	{
		for (int Index = -NumWarmUpBlocks; Index < 0; ++Index)
		{
			Block(Index);
		}
		const FScopedAllocationCounter Counter;
		for (int Index = 0; Index < NumCountedBlocks; ++Index)
		{
			Block(Index);
		}
		return {Counter.Allocations(), Counter.Frees()};
	}

	// Seven-one to order 5, the orientation turning every block.
	FAllocationCount EncodeTurning()
	{
		const auto Layout = TestSupport::SevenOne();
		const AlignedFloatBuffer Input = TestSupport::RandomBuffer(8 * 256, 12);
		FAmbisonicsSoundfieldSettings Settings;
		Settings.Order = 5;
		FSoundFieldEncoder Encoder;
		FAmbisonicsSoundfieldBuffer Packet;
		return CountSteadyBlocks(1, 10,
			[&](int Block)
			{
				const FQuat Rotation =
					Block < 0 ? FQuat::Identity : FQuat{0.0, 0.0, std::sin(Block * 0.1), std::cos(Block * 0.1)};
				Encoder.EncodeAudioDirectlyFromOutputPositions(Input, Positions(Layout, Rotation), Settings, Packet);
			});
	}

	// Order 5 to the engine's 12-channel layout, the listener turning every block.
	FAllocationCount DirectDecodeTurning()
	{
		TestSupport::FMainMixerDevice Main;
		const TArray<FSpeakerPositionInfo>& Layout = *FSoundFieldDecoder::GetDefaultChannelPositions(12);
		const auto Packet = TestSupport::MakePacket(36, RandomSamples(36 * 256, 8));
		FSoundFieldDecoder Decoder;
		AlignedFloatBuffer Output;
		Output.AddZeroed(12 * 256);
		return CountSteadyBlocks(2, 8,
			[&](int Block)
			{
				const FQuat Rotation = Block < 0 ? FQuat::Identity : AxisAngle(0, 0, 1, Block * 10.0);
				Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Packet, Positions(Layout, Rotation), Output);
			});
	}

	// First order to the 7.1 intermediate and NumOutputChannels device channels: steady blocks,
	// then a change every other block.
	FAllocationCount SevenOneSteadyAndGliding(int NumOutputChannels)
	{
		constexpr int NumFrames = 256;
		TestSupport::FMainMixerDevice Main;
		const auto Packet = TestSupport::MakePacket(4, RandomSamples(NumFrames * 4, 18));
		const TArray<FSpeakerPositionInfo>& Device = *FSoundFieldDecoder::GetDefaultChannelPositions(NumOutputChannels);
		FSoundFieldDecoder Decoder;
		AlignedFloatBuffer Output;
		Output.AddZeroed(NumFrames * NumOutputChannels);
		return CountSteadyBlocks(2, 6,
			[&](int Block)
			{
				const FQuat Rotation = Block == -2 ? FQuat::Identity : AxisAngle(0, 0, 1, 1 + (Block < 0 ? 0 : Block / 2) * 7.0);
				Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Packet, Positions(Device, Rotation), Output);
			});
	}

	// A gliding bed rotation and an in-place rotation of frames.
	FAllocationCount FirstOrderRotations()
	{
		const auto Input = TestSupport::MakePacket(4, RandomSamples(4 * 512, 14));
		FAmbisonicsSoundfieldBuffer Output = Input;
		AlignedFloatBuffer Frames = TestSupport::ToBuffer(RandomSamples(4 * 512, 15));
		return CountSteadyBlocks(0, 4,
			[&](int Block)
			{
				FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(
					Input, Output, AxisAngle(0, 0, 1, Block * 5.0), AxisAngle(0, 0, 1, 0));
				FSoundFieldDecoder::FoaRotationInPlace(Frames, 10.0f * Block, 2, 3);
			});
	}

	// Every decode and rotation path in one block, with a packet saved and loaded: order 5 to 18
	// outputs (more than one chunk of the decode kernel), first order to an 8-channel device and
	// gliding and steady to stereo, both rotations, the packet's array transfer.
	FAllocationCount EveryPathTogether()
	{
		constexpr int NumFrames = 512;
		const auto Layout = TestSupport::MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1},
			{4, 210, 0, 1}, {5, 150, 0, 1}, {9, 250, 0, 1}, {10, 110, 0, 1}, {12, 315, 45, 1}, {14, 45, 45, 1},
			{15, 225, 45, 1}, {17, 135, 45, 1}, {16, 180, 45, 1}, {13, 0, 45, 1}, {6, 15, 0, 1}, {7, 345, 0, 1},
			{8, 180, 0, 1}, {11, 0, 90, 1}});
		const FAmbisonicsSoundfieldBuffer Fifth = MakeTestNumberPacket(36, NumFrames, 1);
		FAmbisonicsSoundfieldBuffer First = MakeTestNumberPacket(4, NumFrames, 2);
		FSoundFieldDecoder Direct, SevenOne;
		AlignedFloatBuffer Speakers, Device, Stereo;
		Speakers.AddZeroed(NumFrames * Layout.Num());
		Device.AddZeroed(NumFrames * 8);
		Stereo.AddZeroed(NumFrames * 2);
		FSoundfieldSpeakerPositionalData EightChannels;
		EightChannels.NumChannels = 8;
		FSoundfieldSpeakerPositionalData TwoChannels;
		TwoChannels.NumChannels = 2;
		FAmbisonicsSoundfieldBuffer Rotated = First;
		TArray<uint8> Saved;
		const FQuat Turns[2] = {{0.0, 0.0, 0.1, 0.995}, {0.0, 0.0, -0.1, 0.995}};
		return CountSteadyBlocks(2, 8,
			[&](int Block)
			{
				const int Index = Block + 2;
				Direct.DecodeAudioDirectlyToDeviceOutputPositions(Fifth, Positions(Layout, Turns[Index % 2]), Speakers);
				// The orientation changes every block: the gains are rotated and glide each time.
				EightChannels.Rotation = Turns[Index % 2];
				TwoChannels.Rotation = Turns[Index % 2];
				SevenOne.DecodeAudioToSevenOneAndDownmixToDevice(First, EightChannels, Device);
				SevenOne.DecodeAudioToSevenOneAndDownmixToDevice(First, TwoChannels, Stereo);
				SevenOne.DecodeAudioToSevenOneAndDownmixToDevice(First, TwoChannels, Stereo); // steady
				FSoundFieldDecoder::FoaRotationInPlace(Rotated.AudioBuffer, 10.0f * Index, 20.0f, 30.0f);
				FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(First, Rotated, Turns[Index % 2], Turns[Index % 2]);
				FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(
					First, Rotated, Turns[Index % 2], Turns[(Index + 1) % 2]);
				Saved.Reset();
				FMemoryWriter Writer(Saved);
				First.Serialize(Writer);
				FMemoryReader Reader(Saved);
				Rotated.Serialize(Reader);
				if (Block == -1)
				{
					Saved.Reserve(Saved.Num()); // the saved bytes' storage, grown while warming up
				}
			});
	}

	struct FSteadyPath
	{
		const char* Name;
		std::function<FAllocationCount()> Run;
	};

	const FSteadyPath SteadyPaths[] = {
		{"encode 7.1 to order 5, turning", EncodeTurning},
		{"direct decode order 5 to 12 speakers, turning", DirectDecodeTurning},
		{"7.1 path to an 8-channel device", [] { return SevenOneSteadyAndGliding(8); }},
		{"7.1 path to stereo", [] { return SevenOneSteadyAndGliding(2); }},
		{"7.1 path to 12 channels", [] { return SevenOneSteadyAndGliding(12); }},
		{"first-order rotations", FirstOrderRotations},
		{"every path together, with a packet saved and loaded", EveryPathTogether},
	};
}

TEST_P(SteadyAllocation, NoPathAllocatesOnceItsSizesStopGrowing)
{
	if (GetParam().bSixteenLanesOnAvx2)
	{
		GTEST_SKIP() << "the module runs its own levels only";
	}
	for (const FSteadyPath& Path : SteadyPaths)
	{
		const FAllocationCount Count = Path.Run();
		EXPECT_EQ(Count.Allocations, 0u) << Path.Name;
		EXPECT_EQ(Count.Frees, 0u) << Path.Name;
	}
}
