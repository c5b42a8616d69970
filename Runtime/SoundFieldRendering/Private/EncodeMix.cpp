/*
 * Forms the matrix product with plain scalar loops, one output sample at a time. Result must not
 * overlap either input, which is still being read while rows are written.
 */
#include "EncodeMix.h"

namespace SoundFieldRendering
{
	void EncodeMatrixMultiply(int32 NumRows, int32 InnerCount, const float* Left, int32 NumColumns, const float* Right,
		float* Result)
	{
		if (NumRows < 1 || NumColumns < 1)
		{
			return;
		}
		for (int32 Row = 0; Row < NumRows; ++Row)
		{
			// Widened before multiplying, so a large block's offset does not overflow 32 bits.
			const float* LeftRow = Left + static_cast<int64>(Row) * InnerCount;
			float* ResultRow = Result + static_cast<int64>(Row) * NumColumns;
			for (int32 Column = 0; Column < NumColumns; ++Column)
			{
				float Sum = 0.0f;
				for (int32 Inner = 0; Inner < InnerCount; ++Inner)
				{
					Sum += LeftRow[Inner] * Right[static_cast<int64>(Inner) * NumColumns + Column];
				}
				ResultRow[Column] = Sum;
			}
		}
	}
}
