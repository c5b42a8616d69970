// The convolver's kernels of one level: included by ConvolutionKernels<Level>.cpp, which defines
// SFR_CONVOLUTION_LEVEL and is compiled with the level's flags. Everything but the table has
// internal linkage, so that no function built for one instruction set can stand in for another
// level's.
#include "ConvolutionKernelTable.h"

namespace ConvolutionKernels::SFR_CONVOLUTION_LEVEL
{
	namespace
	{
#define SFR_CONVOLUTION_INLINE inline __attribute__((always_inline))
#include "ConvolutionKernel.inl"
#undef SFR_CONVOLUTION_INLINE
	}

	const FConvolutionKernelTable Table = {
		&ForwardLanes,
		&MultiplyAccumulateLanes,
		&SumLanes,
		&InverseStereo,
	};
}
