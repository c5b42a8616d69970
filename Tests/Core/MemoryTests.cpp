/*
 * Tests the allocator's promises: minimum alignment, contents kept over reallocation, size
 * rounding and call counting.
 */
#include "Memory/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
	bool IsAligned(const void* Pointer, uintptr_t Alignment)
	{
		return (reinterpret_cast<uintptr_t>(Pointer) % Alignment) == 0;
	}
}

TEST(Memory, BlocksAreAlignedToAtLeastSixteenBytesOrWhatIsAsked)
{
	// Requests below 16, zero included, must still come back aligned to 16.
	for (uint32 Alignment : {0u, 1u, 8u, 16u, 32u, 64u, 128u, 4096u})
	{
		// Size 0 must also give a real block that can be freed.
		for (SIZE_T Size : {SIZE_T(0), SIZE_T(1), SIZE_T(15), SIZE_T(17), SIZE_T(1000)})
		{
			void* Block = FMemory::Malloc(Size, Alignment);
			ASSERT_NE(Block, nullptr);
			EXPECT_TRUE(IsAligned(Block, Alignment > 16 ? Alignment : 16)) << "alignment " << Alignment << " size " << Size;
			EXPECT_GE(FMemory::GetAllocSize(Block), Size);
			FMemory::Free(Block);
		}
	}
}

TEST(Memory, ReallocKeepsContentsAndAlignment)
{
	auto* Block = static_cast<uint8*>(FMemory::Malloc(40, 64));
	for (int Index = 0; Index < 40; ++Index)
	{
		// The products wrap at 256, so index 39 stores 273 - 256 = 17; the check below casts the
		// same way.
		Block[Index] = static_cast<uint8>(Index * 7);
	}
	auto* Grown = static_cast<uint8*>(FMemory::Realloc(Block, 5000, 64));
	EXPECT_TRUE(IsAligned(Grown, 64));
	for (int Index = 0; Index < 40; ++Index)
	{
		ASSERT_EQ(Grown[Index], static_cast<uint8>(Index * 7));
	}
	auto* Shrunk = static_cast<uint8*>(FMemory::Realloc(Grown, 10, 64));
	EXPECT_TRUE(IsAligned(Shrunk, 64));
	// The ten bytes are 0, 7, 14 up to 63. The length is given explicitly because the literal
	// starts with a zero byte.
	EXPECT_EQ(std::memcmp(Shrunk, "\x00\x07\x0e\x15\x1c\x23\x2a\x31\x38\x3f", 10), 0);
	FMemory::Free(Shrunk);
}

TEST(Memory, QuantizeSizeRoundsUpToSixteenBytes)
{
	const struct { SIZE_T Request; SIZE_T Quantised; } Cases[] = {
		{0, 0}, {1, 16}, {15, 16}, {16, 16}, {17, 32}, {36, 48}, {144, 144}, {145, 160}};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(FMemory::QuantizeSize(Case.Request, 16), Case.Quantised) << Case.Request;
		// A larger alignment does not coarsen the rounding: 36 gives 48 here too, not 64.
		EXPECT_EQ(FMemory::QuantizeSize(Case.Request, 64), Case.Quantised) << Case.Request;
	}
}

TEST(Memory, CountersFollowCallsAndLiveBytes)
{
	const FScopedAllocationCounter Counter;
	void* First = FMemory::Malloc(20);
	// Reallocating null acts as a plain allocation and is counted as one.
	void* Second = FMemory::Realloc(nullptr, 100);
	EXPECT_EQ(Counter.Allocations(), 2u);
	// Live bytes count rounded sizes: 20 becomes 32 and 100 becomes 112.
	EXPECT_EQ(Counter.LiveBytesDelta(), 32 + 112);
	FMemory::Free(First);
	FMemory::Free(Second);
	// Freeing null is allowed and must not be counted, so the total stays at two.
	FMemory::Free(nullptr);
	EXPECT_EQ(Counter.Frees(), 2u);
	EXPECT_EQ(Counter.LiveBytesDelta(), 0);
}
