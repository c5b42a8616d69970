/*
 * Maps the module's current kernel level to a table of kernels: both AVX-512 levels share one, and
 * levels without a case get the baseline.
 */
#include "ConvolutionKernelTable.h"

#include "Kernels/KernelLevel.h"

const FConvolutionKernelTable& GetConvolutionKernels()
{
	using SoundFieldRendering::EKernelLevel;
	switch (SoundFieldRendering::GetKernelLevel())
	{
#if defined(__x86_64__)
	case EKernelLevel::Avx2:
		return ConvolutionKernels::Avx2::Table;
	case EKernelLevel::Avx512:
	case EKernelLevel::Avx512FullWidth:
		return ConvolutionKernels::Avx512::Table;
#endif
	default:
		return ConvolutionKernels::Baseline::Table;
	}
}
