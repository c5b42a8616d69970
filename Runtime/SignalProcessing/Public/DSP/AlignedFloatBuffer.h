#pragma once

#include "Containers/Array.h"

// Interleaved float samples in 16-byte aligned storage from the engine allocator.
using AlignedFloatBuffer = TArray<float, TAlignedHeapAllocator<16>>;

namespace Audio
{
	using ::AlignedFloatBuffer;
}
