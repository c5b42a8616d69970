/*
 * Ends the process, after one line on standard error, when a container asks for an invalid size.
 * Neither function returns, so callers have no error to handle.
 */
#include "Containers/Array.h"

#include <cstdio>
#include <cstdlib>

namespace Vy::Core::Private
{
	void OnInvalidArrayNum(unsigned long long NewNum)
	{
		std::fprintf(stderr, "Fatal error: trying to resize TArray to an invalid size of %llu\n", NewNum);
		std::abort();
	}

	void OnInvalidAlignedHeapAllocatorNum(int32 NewNum, SIZE_T NumBytesPerElement)
	{
		std::fprintf(stderr, "Fatal error: trying to resize TAlignedHeapAllocator to an invalid size of %d with element size %zu\n",
			NewNum, NumBytesPerElement);
		std::abort();
	}
}
