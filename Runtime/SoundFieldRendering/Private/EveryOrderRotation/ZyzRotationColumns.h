// The rotation loop's matrix for an orientation, built fast enough to be rebuilt every step of a
// turn.
#pragma once

#include "CoreTypes.h"
#include "Math/Quat.h"
#include "SoundFieldRenderingApi.h"

namespace SoundFieldRendering
{
	// Writes the blocks of degrees 0 to Order for the unit quaternion Unit in the rotation loop's
	// layout (RotationColumns.h), in single precision. The rotation is factored as
	// Rz(α) · Ry(β) · Rz(γ) and its matrix as X(α) · J · X(β) · J · X(γ) (D. Pinchon and
	// P. E. Hoggan, "Rotation matrices for real spherical harmonics: general rotations of atomic
	// orbitals in space-fixed axes", J. Phys. A 40 (2007) 1597–1610): X(θ), a turn about z,
	// mixes only the channels m and −m of each degree by cos mθ and sin mθ; J, the matrix of the
	// half turn that swaps y and z (and negates x), is fixed, built once by the recursion, so
	// that Ry(β) = J · X(β) · J. One block product per build (the kernel's AmbisonicsMultiply),
	// no sine or cosine taken: the turns' cosines and sines come from the quaternion in double,
	// everything else in single precision, each element within about 1e-6 of the exact matrix.
	// No allocation.
	SOUNDFIELDRENDERING_API void BuildZyzRotationColumns(const Vy::Math::TQuat<double>& Unit, int32 Order, float* OutColumns);
}
