// Steady processing allocates nothing at any kernel level: the kernels keep their rearranged
// gains and staged samples on the stack.
#include "AmbisonicsSoundfieldBuffer.h"
#include "HAL/Memory.h"
#include "KernelLevelFixture.h"
#include "KernelTestData.h"
#include "Layouts.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "SoundFieldDecoder.h"

#include <gtest/gtest.h>

namespace
{
	class KernelAllocation : public TestSupport::FKernelLevelTest
	{
	};
	SFR_INSTANTIATE_FOR_EVERY_KERNEL_TARGET(KernelAllocation);

	// Builds a packet of NumChannels * NumFrames interleaved samples, so 36 channels of 512 frames
	// give 18432 floats. The zero passed to Fill asks for no special values.
	FAmbisonicsSoundfieldBuffer MakePacket(int NumChannels, int NumFrames, unsigned Seed)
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
}

TEST_P(KernelAllocation, SteadyDecodingRotatingAndTransferringAllocateNothing)
{
	// The block below goes through FSoundFieldDecoder and never through the fixture's Kernels(),
	// so this target would only repeat the Avx2 run.
	if (GetParam().bSixteenLanesOnAvx2)
	{
		GTEST_SKIP() << "the module runs its own levels only";
	}
	constexpr int NumFrames = 512;
	const auto Layout = TestSupport::MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1},
		{4, 210, 0, 1}, {5, 150, 0, 1}, {9, 250, 0, 1}, {10, 110, 0, 1}, {12, 315, 45, 1}, {14, 45, 45, 1},
		{15, 225, 45, 1}, {17, 135, 45, 1}, {16, 180, 45, 1}, {13, 0, 45, 1}, {6, 15, 0, 1}, {7, 345, 0, 1},
		{8, 180, 0, 1}, {11, 0, 90, 1}}); // 18 outputs: more than one chunk of the decode
	const FAmbisonicsSoundfieldBuffer Fifth = MakePacket(36, NumFrames, 1);
	FAmbisonicsSoundfieldBuffer First = MakePacket(4, NumFrames, 2);
	FSoundFieldDecoder Direct, SevenOne;
	AlignedFloatBuffer Speakers, Device, Stereo;
	Speakers.AddZeroed(NumFrames * Layout.Num());
	Device.AddZeroed(NumFrames * 8);
	Stereo.AddZeroed(NumFrames * 2);
	FSoundfieldSpeakerPositionalData EightChannels;
	EightChannels.NumChannels = 8;
	FSoundfieldSpeakerPositionalData TwoChannels;
	TwoChannels.NumChannels = 2;
	// Copying First gives Rotated its 4 * 512 samples of storage before the in-place rotation and
	// the bed rotations write to it.
	FAmbisonicsSoundfieldBuffer Rotated = First;
	TArray<uint8> Saved;
	const Vy::Math::TQuat<double> Turns[2] = {{0.0, 0.0, 0.1, 0.995}, {0.0, 0.0, -0.1, 0.995}};

	// One block of all the work under test. The parity of Index picks the turn, so consecutive
	// blocks always differ in orientation.
	const auto Block = [&](int Index)
	{
		Direct.DecodeAudioDirectlyToDeviceOutputPositions(Fifth, TestSupport::Positions(Layout, Turns[Index % 2]), Speakers);
		// The orientation changes every block: the gains are rotated and glide each time.
		EightChannels.Rotation = Turns[Index % 2];
		TwoChannels.Rotation = Turns[Index % 2];
		SevenOne.DecodeAudioToSevenOneAndDownmixToDevice(First, EightChannels, Device);
		SevenOne.DecodeAudioToSevenOneAndDownmixToDevice(First, TwoChannels, Stereo);
		SevenOne.DecodeAudioToSevenOneAndDownmixToDevice(First, TwoChannels, Stereo); // steady
		FSoundFieldDecoder::FoaRotationInPlace(Rotated.AudioBuffer, 10.0f * Index, 20.0f, 30.0f);
		FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(First, Rotated, Turns[Index % 2], Turns[Index % 2]);
		// Differing end and start rotations take the gliding path, where the call above, with
		// equal ones, is steady.
		FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(First, Rotated, Turns[Index % 2], Turns[(Index + 1) % 2]);
		// Reset empties the array but keeps its storage, so the writer refills the same memory in
		// each block.
		Saved.Reset();
		FMemoryWriter Writer(Saved);
		First.Serialize(Writer);
		FMemoryReader Reader(Saved);
		Rotated.Serialize(Reader);
	};
	// Two uncounted blocks, one for each turn, let buffers that grow on first use reach their full
	// size before the counter exists.
	Block(0);
	Block(1);
	Saved.Reserve(Saved.Num());

	const FScopedAllocationCounter Counter;
	// Starting at 2 keeps the alternation going: block 1 used the second turn, so the first
	// counted block already changes orientation.
	for (int Index = 2; Index < 10; ++Index)
	{
		Block(Index);
	}
	EXPECT_EQ(Counter.Allocations(), 0u);
	// Frees are checked too, since releasing a warm-up buffer would leave the allocation count at
	// zero.
	EXPECT_EQ(Counter.Frees(), 0u);
}
