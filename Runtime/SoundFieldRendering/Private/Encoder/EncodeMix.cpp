/*
 * Filters out empty results, then hands the product to the EncodeMix entry of the table GetKernels
 * returns.
 */
#include "Encoder/EncodeMix.h"

#include "Kernels/KernelLevel.h"
#include "Kernels/KernelTable.h"

namespace SoundFieldRendering
{
	void EncodeMatrixMultiply(int32 NumRows, int32 InnerCount, const float* Left, int32 NumColumns, const float* Right,
		float* Result)
	{
		if (NumRows < 1 || NumColumns < 1)
		{
			return;
		}
		GetKernels().EncodeMix(NumRows, InnerCount, Left, NumColumns, Right, Result);
	}
}
