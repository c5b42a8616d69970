// The 16-lane code of the AVX-512 level cut for full-width cores (KernelsAvx512FullWidth.cpp),
// built for AVX2 as SixteenLaneKernels.cpp builds the other cut.
#include "SixteenLaneKernels.h"

#if defined(__x86_64__)
#define SFR_KERNEL_LEVEL SixteenLanesFullWidthOnAvx2
#define SFR_KERNEL_MAX_LANES 16
#define SFR_KERNEL_FULL_WIDTH 1
#include "Kernels/KernelLevelBody.inl"

namespace TestSupport
{
	const SoundFieldRendering::FKernelTable* SixteenLaneFullWidthKernels()
	{
		return &SoundFieldRendering::Kernels::SixteenLanesFullWidthOnAvx2::Table;
	}
}
#else
namespace TestSupport
{
	const SoundFieldRendering::FKernelTable* SixteenLaneFullWidthKernels()
	{
		return nullptr;
	}
}
#endif
