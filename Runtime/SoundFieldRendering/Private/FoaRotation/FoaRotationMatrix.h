// The first-order rotation matrix, shared by the calculator's matrix builders, the rotations and
// the 7.1 decode (through FoaRotationInPlace) so that all of them give the same bits.
#pragma once

#include "Math/Matrix.h"

#include <cmath>

namespace SoundFieldRendering
{
	// The matrix for the three angles in radians, channels (0, 1, 2, 3) taken as a column:
	// row 0 and column 0 are (1, 0, 0, 0), so channel 0 is carried over. Sines and cosines
	// are single precision, each element a single-precision expression with its products
	// taken left to right, then widened to double.
	inline Vy::Math::TMatrix<double> MakeFoaRotationMatrix(float Alpha, float Beta, float Gamma)
	{
		float S1, C1, S2, C2, S3, C3;
		sincosf(Alpha, &S1, &C1);
		sincosf(Beta, &S2, &C2);
		sincosf(Gamma, &S3, &C3);

		Vy::Math::TMatrix<double> Matrix;
		auto& M = Matrix.M;
		M[0][0] = 1.0;
		M[1][1] = C1 * C3 + S1 * S2 * S3;
		M[1][2] = -S1 * C2;
		M[1][3] = C1 * S3 - S1 * S2 * C3;
		M[2][1] = S1 * C3 - C1 * S2 * S3;
		M[2][2] = C1 * C2;
		M[2][3] = C1 * S2 * C3 + S1 * S3;
		M[3][1] = -C2 * S3;
		M[3][2] = -S2;
		M[3][3] = C2 * C3;
		return Matrix;
	}
}
