/*
 * Repacks per-degree rotation blocks from rows of doubles into columns of floats, keeping each
 * block at the same offset.
 */
#include "EveryOrderRotation/RotationColumns.h"

#include "AmbisonicsRotation.h"

namespace SoundFieldRendering
{
	void ToRotationColumns(const double* Blocks, int32 Order, float* OutColumns)
	{
		for (int32 Degree = 0; Degree <= Order; ++Degree)
		{
			const int32 Size = 2 * Degree + 1;
			const double* Block = Blocks + FAmbisonicsRotationMatrix::BlockOffset(Degree);
			float* Columns = OutColumns + FAmbisonicsRotationMatrix::BlockOffset(Degree);
			for (int32 Row = 0; Row < Size; ++Row)
			{
				for (int32 Column = 0; Column < Size; ++Column)
				{
					// In degree 1, row 0, column 2 moves from element 2 to element 6.
					Columns[Column * Size + Row] = static_cast<float>(Block[Row * Size + Column]);
				}
			}
		}
	}
}
