#pragma once

namespace Vy::Math
{
	// A 4×4 matrix addressed as M[row][column], stored row after row.
	template <typename T>
	struct TMatrix
	{
		T M[4][4] = {};
	};
}
