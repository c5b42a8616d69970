// The rotation loop's matrix: the blocks in single precision, column after column.
#pragma once

#include "CoreTypes.h"

namespace SoundFieldRendering
{
	// Blocks of degrees 0 to Order (FAmbisonicsRotationMatrix's layout, row after row, double)
	// to the loop's layout: each block transposed, every element rounded to float once.
	void ToRotationColumns(const double* Blocks, int32 Order, float* OutColumns);
}
