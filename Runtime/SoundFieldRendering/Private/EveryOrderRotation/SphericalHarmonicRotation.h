// The rotation blocks of the real spherical harmonics, from a 3×3 rotation matrix.
#pragma once

#include "CoreTypes.h"

namespace SoundFieldRendering
{
	// A rotation of x, y, z applied to column vectors: Axes[i][j] is row i, column j.
	struct FRotation3
	{
		double Axes[3][3];
	};

	// The matrix of a unit quaternion (X, Y, Z, W): the usual R(Q) with R(A ⊗ B) = R(A) · R(B).
	FRotation3 RotationOfUnitQuaternion(double X, double Y, double Z, double W);

	// Writes the blocks of degrees 0 to Order (0 to 5), block l at FAmbisonicsRotationMatrix::
	// BlockOffset(l), row-major over m, n = −l … l, so that the gains of direction R·d are the
	// blocks times the gains of d. Double precision throughout.
	void BuildRotationBlocks(const FRotation3& Rotation, int32 Order, double* OutBlocks);
}
