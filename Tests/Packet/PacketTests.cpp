/*
 * Checks how a soundfield packet allocates, copies and empties its memory. Each test opens a
 * scoped counter just before the calls under test, so that building a source packet stays out of
 * the counts. Copies are made through the packet interface, then compared with their source in
 * values and in storage.
 */
#include "AmbisonicsSoundfieldBuffer.h"
#include "Memory/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
	// Samples climb from -2.0 in steps of 0.5, all exact in float: index 3 holds -0.5 and index 4
	// holds 0.0. The caller owns the packet and must delete it.
	FAmbisonicsSoundfieldBuffer* MakePacket(int32 NumSamples)
	{
		auto* Packet = new FAmbisonicsSoundfieldBuffer();
		for (int32 Index = 0; Index < NumSamples; ++Index)
		{
			Packet->AudioBuffer.Add(0.5f * static_cast<float>(Index) - 2.0f);
		}
		Packet->NumChannels = 4;
		Packet->Rotation = {0.1, 0.2, 0.3, 0.9};
		Packet->PreviousRotation = {0.0, 1.0, 0.0, 0.0};
		return Packet;
	}
}

TEST(Packet, ObjectsComeFromTheEngineAllocatorAlignedToSixteenBytes)
{
	const FScopedAllocationCounter Counter;
	ISoundfieldPacket* Packet = new FAmbisonicsSoundfieldBuffer();
	EXPECT_EQ(Counter.Allocations(), 1u);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(Packet) % 16, 0u);
	// Live bytes are counted in the allocator's rounded block size, not the bare sizeof.
	EXPECT_EQ(Counter.LiveBytesDelta(), static_cast<int64>(FMemory::QuantizeSize(sizeof(FAmbisonicsSoundfieldBuffer))));
	delete Packet;
	EXPECT_EQ(Counter.Frees(), 1u);
	EXPECT_EQ(Counter.LiveBytesDelta(), 0);
}

TEST(Packet, DuplicateIsAnIndependentCopyWithExactlyItsOwnStorage)
{
	FAmbisonicsSoundfieldBuffer* Source = MakePacket(12);
	// Spare room for 40 samples, so that a copy which took over the capacity would fail the check
	// for a Max of 12.
	Source->AudioBuffer.Reserve(40);
	const FScopedAllocationCounter Counter;
	std::unique_ptr<ISoundfieldPacket> Copy = Source->Duplicate();
	EXPECT_EQ(Counter.Allocations(), 2u); // the packet and its samples
	auto* Duplicate = dynamic_cast<FAmbisonicsSoundfieldBuffer*>(Copy.get());
	ASSERT_NE(Duplicate, nullptr);
	EXPECT_NE(Duplicate, Source);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(Duplicate) % 16, 0u);
	EXPECT_NE(Duplicate->AudioBuffer.GetData(), Source->AudioBuffer.GetData());
	EXPECT_EQ(Duplicate->AudioBuffer.Num(), 12);
	EXPECT_EQ(Duplicate->AudioBuffer.Max(), 12);
	EXPECT_EQ(Duplicate->AudioBuffer, Source->AudioBuffer);
	EXPECT_EQ(Duplicate->NumChannels, 4);
	EXPECT_EQ(Duplicate->Rotation, Source->Rotation);
	EXPECT_EQ(Duplicate->PreviousRotation, Source->PreviousRotation);

	// Written both ways, at different indices: shared storage would show in either direction.
	Duplicate->AudioBuffer[3] = 99.0f;
	Duplicate->NumChannels = 9;
	Duplicate->Rotation = {};
	Source->AudioBuffer[4] = -99.0f;
	EXPECT_EQ(Source->AudioBuffer[3], -0.5f);
	EXPECT_EQ(Duplicate->AudioBuffer[4], 0.0f);
	EXPECT_EQ(Source->NumChannels, 4);
	EXPECT_EQ(Source->Rotation, (Vy::Math::TQuat<double>{0.1, 0.2, 0.3, 0.9}));

	Copy.reset();
	EXPECT_EQ(Counter.Frees(), 2u);
	EXPECT_EQ(Counter.LiveBytesDelta(), 0);
	delete Source;
}

TEST(Packet, DuplicateOfAnEmptyPacketHoldsNoStorage)
{
	FAmbisonicsSoundfieldBuffer* Source = MakePacket(0);
	// Capacity without samples: the one allocation allowed is the packet itself.
	Source->AudioBuffer.Reserve(16);
	const FScopedAllocationCounter Counter;
	std::unique_ptr<ISoundfieldPacket> Copy = Source->Duplicate();
	EXPECT_EQ(Counter.Allocations(), 1u);
	EXPECT_EQ(static_cast<FAmbisonicsSoundfieldBuffer&>(*Copy).AudioBuffer.Max(), 0);
	delete Source;
}

TEST(Packet, ResetKeepsStorageAndRotationsSoRefillingAllocatesNothing)
{
	FAmbisonicsSoundfieldBuffer* Packet = MakePacket(40);
	// Read back rather than taken as 40, since growing by Add may leave slack. Refilling to
	// exactly this count is the most that fits without a new block.
	const int32 Capacity = Packet->AudioBuffer.Max();
	const Vy::Math::TQuat<double> Rotation = Packet->Rotation;
	const Vy::Math::TQuat<double> PreviousRotation = Packet->PreviousRotation;

	const FScopedAllocationCounter Counter;
	Packet->Reset();
	EXPECT_EQ(Packet->AudioBuffer.Num(), 0);
	EXPECT_EQ(Packet->AudioBuffer.Max(), Capacity);
	EXPECT_EQ(Packet->NumChannels, 0);
	EXPECT_EQ(Packet->Rotation, Rotation);
	EXPECT_EQ(Packet->PreviousRotation, PreviousRotation);
	Packet->AudioBuffer.AddZeroed(Capacity);
	EXPECT_EQ(Counter.Allocations(), 0u);
	EXPECT_EQ(Counter.Frees(), 0u);
	delete Packet;
}
