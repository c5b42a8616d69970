// Real spherical harmonics for ambisonics, and the first-order rotation matrices.
#pragma once

#include "Math/Matrix.h"
#include "SoundFieldRenderingApi.h"

// Channel conventions: ACN order (channel l·l + l + m for degree l, index m), SN3D scaling,
// no Condon–Shortley phase. Azimuth and elevation in radians; the direction (Az, El) is the
// unit vector (cos El · cos Az, cos El · sin Az, sin El), whose x, y, z are channels 3, 1, 2.
// Everything is computed in single precision. No state, no allocation, no lock: every function
// may run on any thread, including the audio thread.
class SOUNDFIELDRENDERING_API FSphericalHarmonicCalculator
{
public:
	// Writes the gains of channels 0 to (Order + 1)² − 1 for the direction (Azimuth, Elevation);
	// elements beyond keep their values. Reports "OutGains" for a null array and
	// "Order >= 0 && Order <= 5" for an order outside 0 to 5; either way nothing is written.
	static void ComputeSoundfieldChannelGains(int Order, float Azimuth, float Elevation, float* OutGains);

	// The 4×4 matrix rotating first-order channels (0, 1, 2, 3) taken as a column:
	// rotated channel r = Σc M[r][c] · channel c. In x, y, z order (channels 3, 1, 2) the
	// lower 3×3 block is Rx(first) · Ry(−second) · Rz(third); the third angle adds to the azimuth
	// of every source. Elements are single-precision values widened to double.
	static void GenerateFirstOrderRotationMatrixGivenDegrees(
		float RotXDegrees, float RotYDegrees, float RotZDegrees, Vy::Math::TMatrix<double>& OutMatrix);
	static void GenerateFirstOrderRotationMatrixGivenRadians(
		float RotXRadians, float RotYRadians, float RotZRadians, Vy::Math::TMatrix<double>& OutMatrix);
};
