/*
 * Holds a rotation of ambisonic channels as one square block per degree, since channels of
 * different degrees never mix under rotation.
 */
#include "AmbisonicsRotation.h"

#include "AmbisonicsFormat.h"
#include "Assertions/AssertionMacros.h"
#include "EveryOrderRotation/RotationQuaternion.h"
#include "EveryOrderRotation/SphericalHarmonicRotation.h"

using namespace SoundFieldRendering;

FAmbisonicsRotationMatrix::FAmbisonicsRotationMatrix()
{
	BuildRotationBlocks(RotationOfUnitQuaternion(0.0, 0.0, 0.0, 1.0), MaxOrder, Blocks);
}

bool FAmbisonicsRotationMatrix::Set(const Vy::Math::TQuat<double>& Rotation, int32 Order)
{
	if (!VY_CHECK(Order >= 0 && Order <= 5))
	{
		return false;
	}
	Vy::Math::TQuat<double> Unit;
	const bool bUnit = ToUnitQuaternion(Rotation, Unit);
	// Writes degrees 0 to Order only; blocks of higher degrees keep what they held.
	BuildRotationBlocks(RotationOfUnitQuaternion(Unit.X, Unit.Y, Unit.Z, Unit.W), Order, Blocks);
	MatrixOrder = Order;
	return bUnit;
}

double FAmbisonicsRotationMatrix::Get(int32 Row, int32 Column) const
{
	const int32 Degree = DegreeOfChannel(Row);
	const int32 First = Degree * Degree;
	const int32 Size = 2 * Degree + 1;
	if (Column < First || Column >= First + Size)
	{
		return 0.0;
	}
	// Row 5, column 7 lie in degree 2 (First 4, Size 5), so element 1 · 5 + 3 = 8 of its block.
	return GetBlock(Degree)[(Row - First) * Size + Column - First];
}
