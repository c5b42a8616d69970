// The vector kernels of one instruction-set level. Every level's table is built from the same
// kernel sources (Kernel*.inl), compiled once per level with that level's target flags by
// Kernels<Level>.cpp, each inside its own namespace.
#pragma once

#include "CoreTypes.h"

namespace SoundFieldRendering
{
	struct FKernelTable
	{
		// EncodeMatrixMultiply (EncodeMix.h) for NumRows ≥ 1 and NumColumns ≥ 1.
		void (*EncodeMix)(int32 NumRows, int32 InnerCount, const float* Left, int32 NumColumns, const float* Right,
			float* Result);
	};

	namespace Kernels::Baseline
	{
		extern const FKernelTable Table;
	}
#if defined(__x86_64__)
	namespace Kernels::Avx2
	{
		extern const FKernelTable Table;
	}
	namespace Kernels::Avx512
	{
		extern const FKernelTable Table;
	}
#endif
}
