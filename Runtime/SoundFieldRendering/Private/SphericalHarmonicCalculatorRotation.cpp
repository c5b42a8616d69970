/*
 * Builds the first-order rotation matrix from three angles, the degree version converting and then
 * handing over to the radian one.
 */
#include "SphericalHarmonicCalculator.h"

#include "FoaRotationMatrix.h"
#include "ListenerAngles.h"

using namespace SoundFieldRendering;

void FSphericalHarmonicCalculator::GenerateFirstOrderRotationMatrixGivenDegrees(
	float RotXDegrees, float RotYDegrees, float RotZDegrees, Vy::Math::TMatrix<double>& OutMatrix)
{
	// Each product enters as a float parameter, so 90 degrees arrives as about 1.5708.
	GenerateFirstOrderRotationMatrixGivenRadians(
		RotXDegrees * DegreesToRadians, RotYDegrees * DegreesToRadians, RotZDegrees * DegreesToRadians, OutMatrix);
}

void FSphericalHarmonicCalculator::GenerateFirstOrderRotationMatrixGivenRadians(
	float RotXRadians, float RotYRadians, float RotZRadians, Vy::Math::TMatrix<double>& OutMatrix)
{
	OutMatrix = MakeFoaRotationMatrix(RotXRadians, RotYRadians, RotZRadians);
}
