#include "SphericalHarmonicCalculator.h"

#include "Assertions/AssertionMacros.h"
#include "FoaRotation/FoaRotationMatrix.h"
#include "Listener/ListenerAngles.h"

#include <cmath>

using namespace SoundFieldRendering;

namespace
{
	// SN3D normalisation times the leading Legendre factor of each degree l ≥ 2 and |m| ≥ 1, in
	// the form the gain formulas below use. Two entries deliberately differ from the plain SN3D
	// values: degree 4, |m| = 1 and degree 5, |m| = 3 are halved because they multiply
	// sin(2·El) = 2·s·c and 7 − 9·cos(2·El) = 2·(9·s² − 1). Degree 5, |m| = 5 is one unit in the
	// last place above the nearest float to 3·√14/16; stored gains depend on that value.
	constexpr float Coefficient[6][6] = {
		{},
		{},
		{0.0f, 0.8660254f, 0.8660254f},
		{0.0f, 0.61237246f, 1.9364917f, 0.7905694f},
		{0.0f, 0.3952847f, 0.559017f, 2.09165f, 0.73951f},
		{0.0f, 0.48412293f, 2.5617378f, 0.26145625f, 2.21853f, 0.7015608f},
	};
}

void FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(int Order, float Azimuth, float Elevation, float* OutGains)
{
	if (!VY_CHECK(OutGains))
	{
		return;
	}
	if (!VY_CHECK(Order >= 0 && Order <= 5))
	{
		return;
	}

	// Each gain is one expression evaluated left to right as written, powers as repeated
	// products and angle multiples taken of the single-precision multiplied angle: the grouping
	// decides the last bit of a third of the gains, and stored data relies on it.
	float* G = OutGains;
	G[0] = 1.0f;
	if (Order < 1)
	{
		return;
	}

	const float s = sinf(Elevation);
	const float c = cosf(Elevation);
	const float SinAz = sinf(Azimuth);
	const float CosAz = cosf(Azimuth);
	G[1] = SinAz * c;
	G[2] = s;
	G[3] = CosAz * c;
	if (Order < 2)
	{
		return;
	}

	const float s2 = s * s;
	const float c2 = c * c;
	const float Sin2El = sinf(2.0f * Elevation);
	const float Sin2Az = sinf(2.0f * Azimuth);
	const float Cos2Az = cosf(2.0f * Azimuth);
	const float* K2 = Coefficient[2];
	G[4] = K2[2] * Sin2Az * c2;
	G[5] = K2[1] * SinAz * Sin2El;
	G[6] = 1.5f * s2 - 0.5f;
	G[7] = K2[1] * CosAz * Sin2El;
	G[8] = K2[2] * Cos2Az * c2;
	if (Order < 3)
	{
		return;
	}

	const float c3 = c2 * c;
	const float Sin3Az = sinf(3.0f * Azimuth);
	const float Cos3Az = cosf(3.0f * Azimuth);
	const float* K3 = Coefficient[3];
	G[9] = K3[3] * Sin3Az * c3;
	G[10] = K3[2] * Sin2Az * s * c2;
	G[11] = K3[1] * SinAz * c * (5.0f * s2 - 1.0f);
	G[12] = s * (2.5f * s2 - 1.5f);
	G[13] = K3[1] * CosAz * c * (5.0f * s2 - 1.0f);
	G[14] = K3[2] * Cos2Az * s * c2;
	G[15] = K3[3] * Cos3Az * c3;
	if (Order < 4)
	{
		return;
	}

	const float s3 = s2 * s;
	const float s4 = s3 * s;
	const float c4 = c3 * c;
	const float Sin4Az = sinf(4.0f * Azimuth);
	const float Cos4Az = cosf(4.0f * Azimuth);
	const float* K4 = Coefficient[4];
	G[16] = K4[4] * Sin4Az * c4;
	G[17] = K4[3] * Sin3Az * s * c3;
	G[18] = K4[2] * Sin2Az * c2 * (7.0f * s2 - 1.0f);
	G[19] = K4[1] * SinAz * Sin2El * (7.0f * s2 - 3.0f);
	G[20] = 0.125f * (35.0f * s4 - 30.0f * s2 + 3.0f);
	G[21] = K4[1] * CosAz * Sin2El * (7.0f * s2 - 3.0f);
	G[22] = K4[2] * Cos2Az * c2 * (7.0f * s2 - 1.0f);
	G[23] = K4[3] * Cos3Az * s * c3;
	G[24] = K4[4] * Cos4Az * c4;
	if (Order < 5)
	{
		return;
	}

	const float s5 = s4 * s;
	const float c5 = c4 * c;
	const float Cos2El = cosf(2.0f * Elevation);
	const float Sin5Az = sinf(5.0f * Azimuth);
	const float Cos5Az = cosf(5.0f * Azimuth);
	const float* K5 = Coefficient[5];
	G[25] = K5[5] * Sin5Az * c5;
	G[26] = K5[4] * Sin4Az * s * c4;
	G[27] = K5[3] * Sin3Az * c3 * (7.0f - 9.0f * Cos2El);
	G[28] = K5[2] * Sin2Az * s * c2 * (3.0f * s2 - 1.0f);
	G[29] = K5[1] * SinAz * c * (21.0f * s4 - 14.0f * s2 + 1.0f);
	G[30] = 0.125f * (63.0f * s5 - 70.0f * s3 + 15.0f * s);
	G[31] = K5[1] * CosAz * c * (21.0f * s4 - 14.0f * s2 + 1.0f);
	G[32] = K5[2] * Cos2Az * s * c2 * (3.0f * s2 - 1.0f);
	G[33] = K5[3] * Cos3Az * c3 * (7.0f - 9.0f * Cos2El);
	G[34] = K5[4] * Cos4Az * s * c4;
	G[35] = K5[5] * Cos5Az * c5;
}

void FSphericalHarmonicCalculator::GenerateFirstOrderRotationMatrixGivenDegrees(
	float RotXDegrees, float RotYDegrees, float RotZDegrees, Vy::Math::TMatrix<double>& OutMatrix)
{
	GenerateFirstOrderRotationMatrixGivenRadians(
		RotXDegrees * DegreesToRadians, RotYDegrees * DegreesToRadians, RotZDegrees * DegreesToRadians, OutMatrix);
}

void FSphericalHarmonicCalculator::GenerateFirstOrderRotationMatrixGivenRadians(
	float RotXRadians, float RotYRadians, float RotZRadians, Vy::Math::TMatrix<double>& OutMatrix)
{
	OutMatrix = MakeFoaRotationMatrix(RotXRadians, RotYRadians, RotZRadians);
}
