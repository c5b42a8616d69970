// The encoder's per-sample work: the product of the input block with the gain matrix.
#pragma once

#include "SoundFieldRenderingApi.h"

namespace SoundFieldRendering
{
	// Result[f·NumColumns + j] = Σk Left[f·InnerCount + k] · Right[k·NumColumns + j], summed in
	// single precision from 0 in ascending k, each product and sum rounded on its own (never
	// fused). Writes nothing when NumRows or NumColumns is below 1, zeros over the whole result
	// when InnerCount is below 1. Runs at the kernel level of KernelLevel.h; every level gives
	// the same bits. Real-time safe: no allocation, no lock; any thread. No alignment needed.
	// Exported so the kernel tests can call it on unaligned arrays.
	SOUNDFIELDRENDERING_API void EncodeMatrixMultiply(int32 NumRows, int32 InnerCount, const float* Left,
		int32 NumColumns, const float* Right, float* Result);
}
