/*
 * Pins down how TArray with a 16-byte aligned allocator sizes, keeps and releases its storage, and
 * how it answers bad indexes and counts. Capacities are checked as exact numbers, so a change to
 * the growth formula or the size rounding shows here first. Allocation counters are opened after
 * the setup, so they see only the steps under test.
 */
#include "Containers/Array.h"
#include "Assertions/CheckRecorder.h"

#include <gtest/gtest.h>

using FAligned = TArray<float, TAlignedHeapAllocator<16>>;

TEST(Array, GrowthPolicyOnAppend)
{
	// First storage: max(n, 4) quantised to 16 bytes; later: n + 3n/8 + 16 quantised.
	FAligned Array;
	Array.Add(1.0f);
	EXPECT_EQ(Array.Max(), 4);
	// Fills the four slots exactly, so the next append is the first that has to grow.
	Array.AddZeroed(3);
	EXPECT_EQ(Array.Max(), 4);
	Array.Add(2.0f); // n = 5: 5 + 1 + 16 = 22 floats = 88 bytes -> 96 bytes
	EXPECT_EQ(Array.Max(), 24);
	Array.AddZeroed(100); // n = 105: 105 + 39 + 16 = 160
	EXPECT_EQ(Array.Max(), 160);

	FAligned Large;
	Large.AddZeroed(37); // fresh: 37 floats = 148 bytes -> 160 bytes
	EXPECT_EQ(Large.Max(), 40);
	EXPECT_EQ(Large.Num(), 37);
	for (float Value : Large)
	{
		EXPECT_EQ(Value, 0.0f);
	}
}

TEST(Array, StorageIsAlignedAndKeptByReset)
{
	FAligned Array;
	Array.AddZeroed(100);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(Array.GetData()) % 16, 0u);
	const float* Storage = Array.GetData();
	const int32 Capacity = Array.Max();

	const FScopedAllocationCounter Counter;
	Array.Reset();
	EXPECT_EQ(Array.Num(), 0);
	// Capacity is the largest count that still fits, so one element more would allocate.
	Array.AddZeroed(Capacity);
	EXPECT_EQ(Counter.Allocations(), 0u);
	EXPECT_EQ(Array.GetData(), Storage);

	// This is the one free counted below, which also proves that Reset released nothing.
	Array.Empty();
	EXPECT_EQ(Array.Max(), 0);
	EXPECT_EQ(Array.GetData(), nullptr);
	EXPECT_EQ(Counter.Frees(), 1u);
}

TEST(Array, EmptyWithSlackResizesToExactlyThat)
{
	FAligned Array;
	Array.AddZeroed(100);
	// 10 floats are 40 bytes, rounded up to 48, which gives room for 12.
	Array.Empty(10);
	EXPECT_EQ(Array.Num(), 0);
	EXPECT_EQ(Array.Max(), 12);
}

TEST(Array, CopyReservesExactlyWhatItHolds)
{
	FAligned Source;
	Source.AddZeroed(12);
	Source.Add(5.0f); // 13 elements, capacity 4 + ... grown
	const FAligned Copy(Source);
	EXPECT_EQ(Copy.Num(), 13);
	EXPECT_EQ(Copy.Max(), 16); // 52 bytes quantised to 64
	EXPECT_NE(Copy.GetData(), Source.GetData());
	EXPECT_EQ(Copy[12], 5.0f);

	const FAligned EmptyCopy{FAligned()};
	EXPECT_EQ(EmptyCopy.Max(), 0);
	EXPECT_EQ(EmptyCopy.GetData(), nullptr);
}

TEST(Array, AssignmentReallocatesOnlyToGrow)
{
	FAligned Small;
	Small.AddZeroed(8);
	FAligned Large;
	Large.AddZeroed(64);
	FAligned Target;
	Target = Large;
	const int32 Capacity = Target.Max();
	const FScopedAllocationCounter Counter;
	// 8 elements fit in the storage taken for 64, so it is kept, and the second assignment of
	// Large fits again.
	Target = Small;
	EXPECT_EQ(Target.Num(), 8);
	EXPECT_EQ(Target.Max(), Capacity);
	Target = Large;
	EXPECT_EQ(Counter.Allocations(), 0u);
}

TEST(Array, OutOfBoundsIndexIsReportedAndStaysInside)
{
	FAligned Array;
	Array.Add(1.0f);
	Array.Add(2.0f);
	const FScopedCheckRecorder Recorder;
	// Index 2 is the first one past the end; the read reports and yields zero.
	const float Value = Array[2];
	Array[-1] = 7.0f; // lands in scratch storage, not before the array
	EXPECT_EQ(Value, 0.0f);
	EXPECT_EQ(Array[1], 2.0f);
	ASSERT_EQ(Recorder.GetReports().size(), 2u);
	const FCheckReport& First = Recorder.GetReports()[0];
	EXPECT_EQ(First.Expression, "(Index >= 0) & (Index < ArrayNum)");
	EXPECT_EQ(First.Message, "Array index out of bounds: 2 from an array of size 2");
	EXPECT_EQ(First.File, "Runtime/Core/Public/Containers/Array.h");
	EXPECT_EQ(Recorder.GetReports()[1].Message, "Array index out of bounds: -1 from an array of size 2");
}

TEST(ArrayDeathTest, ImpossibleCountsAreFatal)
{
	// The death test runs its statement in a child process and matches the text against what that
	// prints to stderr.
	EXPECT_DEATH(
		{
			FAligned Array;
			Array.AddZeroed(-1);
		},
		"invalid size");
	EXPECT_DEATH(Vy::Core::Private::OnInvalidAlignedHeapAllocatorNum(5, 4), "TAlignedHeapAllocator");
}
