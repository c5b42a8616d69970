// The kernel table of the 16-lane code built for AVX2 (SixteenLaneKernels.cpp); null where that
// build does not exist. Run it only where the AVX2 level is available.
#pragma once

#include "Kernels/KernelTable.h"

namespace TestSupport
{
	const SoundFieldRendering::FKernelTable* SixteenLaneKernels();
}
