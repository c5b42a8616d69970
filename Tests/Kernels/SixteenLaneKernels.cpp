// The kernels' 16-lane code (the AVX-512 level's cuts, loops and frame grouping) built for AVX2,
// where the compiler splits each 16-lane vector in two: so that code runs and is compared with
// the plain loops on machines without AVX-512. Only the AVX-512 instructions themselves are
// left to a machine that has them. The cuts for full-width cores: SixteenLaneFullWidthKernels.cpp.
#include "SixteenLaneKernels.h"

#if defined(__x86_64__)
#define SFR_KERNEL_LEVEL SixteenLanesOnAvx2
#define SFR_KERNEL_MAX_LANES 16
#include "Kernels/KernelLevelBody.inl"

namespace TestSupport
{
	const SoundFieldRendering::FKernelTable* SixteenLaneKernels()
	{
		return &SoundFieldRendering::Kernels::SixteenLanesOnAvx2::Table;
	}
}
#else
namespace TestSupport
{
	const SoundFieldRendering::FKernelTable* SixteenLaneKernels()
	{
		return nullptr;
	}
}
#endif
