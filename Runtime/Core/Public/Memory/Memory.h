// The engine allocator: aligned blocks with process-wide counters.
#pragma once

#include "CoreTypes.h"

// Snapshot of the allocator's counters since the process started. Every counter is
// process-wide and updated atomically, so a test can compare two snapshots taken around a
// call to prove that the call allocated nothing.
struct FMemoryCounters
{
	uint64 MallocCalls = 0;
	uint64 ReallocCalls = 0;
	uint64 FreeCalls = 0; // frees of a non-null pointer
	int64 LiveAllocations = 0;
	int64 LiveBytes = 0; // sum of the quantised sizes of the live blocks
};

// Storage from the engine allocator.
//  - Every block is aligned to max(16, Alignment); Alignment 0 means 16. Alignments that are
//    not a power of two are rounded up to the next one.
//  - Sizes are quantised: QuantizeSize(Count, Alignment) rounds Count up to a multiple of 16
//    bytes (0 stays 0), and a block always holds at least that many usable bytes.
//  - Realloc keeps the contents up to the smaller of the two sizes and the alignment asked for.
//  - Running out of memory is a fatal error reported on stderr; these functions never return
//    null for a non-zero request.
// Thread safety: every function may be called from any thread. They take no lock of their own
// beyond what the C library's allocator takes, and they allocate, so keep them off the audio
// thread's steady state.
struct CORE_API FMemory
{
	static constexpr uint32 DefaultAlignment = 16;

	static void* Malloc(SIZE_T Count, uint32 Alignment = DefaultAlignment);
	static void* Realloc(void* Original, SIZE_T Count, uint32 Alignment = DefaultAlignment);
	static void Free(void* Original);
	static SIZE_T QuantizeSize(SIZE_T Count, uint32 Alignment = DefaultAlignment);

	// The usable size of a block from Malloc or Realloc (0 for null).
	static SIZE_T GetAllocSize(void* Original);

	static FMemoryCounters GetCounters();
};

// Counts the allocator calls made between its construction and any later query, on every
// thread: the instrument a test uses to prove that a path allocates nothing.
class FScopedAllocationCounter
{
public:
	FScopedAllocationCounter() : Start(FMemory::GetCounters()) {}

	uint64 Allocations() const
	{
		const FMemoryCounters Now = FMemory::GetCounters();
		return (Now.MallocCalls - Start.MallocCalls) + (Now.ReallocCalls - Start.ReallocCalls);
	}
	uint64 Frees() const { return FMemory::GetCounters().FreeCalls - Start.FreeCalls; }
	int64 LiveBytesDelta() const { return FMemory::GetCounters().LiveBytes - Start.LiveBytes; }

private:
	FMemoryCounters Start;
};
