// The encoder's per-sample work: the product of the input block with the gain matrix.
#pragma once

#include "CoreTypes.h"

namespace SoundFieldRendering
{
	// Result[f·NumColumns + j] = Σk Left[f·InnerCount + k] · Right[k·NumColumns + j], summed in
	// single precision from 0 in ascending k. Writes nothing when NumRows or NumColumns is below
	// 1, zeros over the whole result when InnerCount is below 1.
	void EncodeMatrixMultiply(int32 NumRows, int32 InnerCount, const float* Left, int32 NumColumns, const float* Right,
		float* Result);
}
