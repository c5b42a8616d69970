// The kernel tables of the 16-lane code built for AVX2, with the cuts for cores that split
// 512-bit operations (SixteenLaneKernels.cpp) and for those that run them whole
// (SixteenLaneFullWidthKernels.cpp); null where that build does not exist. Run them only where
// the AVX2 level is available.
#pragma once

#include "Kernels/KernelTable.h"

namespace TestSupport
{
	const SoundFieldRendering::FKernelTable* SixteenLaneKernels();
	const SoundFieldRendering::FKernelTable* SixteenLaneFullWidthKernels();
}
