/*
 * Builds aligned blocks on std::malloc by over-allocating and storing a header just below the
 * address handed out. Realloc, Free and GetAllocSize find the raw pointer and size through that
 * header, so they accept only null or a live block from this allocator. AllocateBlock and
 * ReleaseBlock keep the live totals, while the public calls count themselves.
 */
#include "Memory/Memory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
	// Every block is preceded by this header, placed just below the aligned address handed out.
	struct FBlockHeader
	{
		void* RawBlock;   // what std::malloc returned
		SIZE_T Size;      // usable (quantised) size
	};

	std::atomic<uint64> MallocCalls{0};
	std::atomic<uint64> ReallocCalls{0};
	std::atomic<uint64> FreeCalls{0};
	std::atomic<int64> LiveAllocations{0};
	std::atomic<int64> LiveBytes{0};

	// Doubles from the default of 16 until the request is covered: 0 or 8 gives 16, 48 gives 64.
	// The mask in AllocateBlock needs this power of two.
	SIZE_T EffectiveAlignment(uint32 Alignment)
	{
		SIZE_T Effective = FMemory::DefaultAlignment;
		while (Effective < Alignment)
		{
			Effective <<= 1;
		}
		return Effective;
	}

	[[noreturn]] void OutOfMemory(SIZE_T Count, uint32 Alignment)
	{
		std::fprintf(stderr, "Fatal error: out of memory allocating %zu bytes with alignment %u\n", Count, Alignment);
		std::abort();
	}

	FBlockHeader* HeaderOf(void* Block)
	{
		return static_cast<FBlockHeader*>(Block) - 1;
	}

	void* AllocateBlock(SIZE_T Count, uint32 Alignment)
	{
		const SIZE_T Align = EffectiveAlignment(Alignment);
		// A zero count becomes one granule, so even an empty request gets its own non-null block.
		const SIZE_T Size = FMemory::QuantizeSize(Count == 0 ? 1 : Count, Alignment);
		const SIZE_T Overhead = Align + sizeof(FBlockHeader);
		if (Size > SIZE_MAX - Overhead)
		{
			OutOfMemory(Count, Alignment);
		}
		void* Raw = std::malloc(Size + Overhead);
		if (Raw == nullptr)
		{
			OutOfMemory(Count, Alignment);
		}
		const uintptr_t First = reinterpret_cast<uintptr_t>(Raw) + sizeof(FBlockHeader);
		// Room for the header is skipped first, then the address is rounded up. With Align 64 and
		// Raw at 0x1010, First is 0x1020 and Block 0x1040. Rounding adds at most Align - 1 bytes,
		// which Overhead covers.
		void* Block = reinterpret_cast<void*>((First + Align - 1) & ~(uintptr_t(Align) - 1));
		*HeaderOf(Block) = FBlockHeader{Raw, Size};
		LiveAllocations.fetch_add(1, std::memory_order_relaxed);
		LiveBytes.fetch_add(static_cast<int64>(Size), std::memory_order_relaxed);
		return Block;
	}

	void ReleaseBlock(void* Block)
	{
		// Copied out because the header lies inside the memory being freed.
		const FBlockHeader Header = *HeaderOf(Block);
		LiveAllocations.fetch_sub(1, std::memory_order_relaxed);
		LiveBytes.fetch_sub(static_cast<int64>(Header.Size), std::memory_order_relaxed);
		std::free(Header.RawBlock);
	}
}

void* FMemory::Malloc(SIZE_T Count, uint32 Alignment)
{
	MallocCalls.fetch_add(1, std::memory_order_relaxed);
	return AllocateBlock(Count, Alignment);
}

void* FMemory::Realloc(void* Original, SIZE_T Count, uint32 Alignment)
{
	ReallocCalls.fetch_add(1, std::memory_order_relaxed);
	if (Original == nullptr)
	{
		return AllocateBlock(Count, Alignment);
	}
	if (Count == 0)
	{
		ReleaseBlock(Original);
		return nullptr;
	}
	void* Block = AllocateBlock(Count, Alignment);
	const SIZE_T OldSize = HeaderOf(Original)->Size;
	// OldSize is the quantised size: growing a 20-byte block to 100 copies 32 bytes.
	std::memcpy(Block, Original, OldSize < Count ? OldSize : Count);
	ReleaseBlock(Original);
	return Block;
}

void FMemory::Free(void* Original)
{
	if (Original != nullptr)
	{
		FreeCalls.fetch_add(1, std::memory_order_relaxed);
		ReleaseBlock(Original);
	}
}

SIZE_T FMemory::QuantizeSize(SIZE_T Count, uint32 /*Alignment*/)
{
	constexpr SIZE_T Granule = 16;
	if (Count > SIZE_MAX - (Granule - 1))
	{
		// Rounding up would wrap to a tiny size; the unrounded count makes AllocateBlock stop as
		// out of memory.
		return Count;
	}
	return (Count + Granule - 1) & ~(Granule - 1);
}

SIZE_T FMemory::GetAllocSize(void* Original)
{
	return Original != nullptr ? HeaderOf(Original)->Size : 0;
}

FMemoryCounters FMemory::GetCounters()
{
	// Each counter is loaded separately, so the values may not match one another while other
	// threads allocate.
	FMemoryCounters Counters;
	Counters.MallocCalls = MallocCalls.load(std::memory_order_relaxed);
	Counters.ReallocCalls = ReallocCalls.load(std::memory_order_relaxed);
	Counters.FreeCalls = FreeCalls.load(std::memory_order_relaxed);
	Counters.LiveAllocations = LiveAllocations.load(std::memory_order_relaxed);
	Counters.LiveBytes = LiveBytes.load(std::memory_order_relaxed);
	return Counters;
}
