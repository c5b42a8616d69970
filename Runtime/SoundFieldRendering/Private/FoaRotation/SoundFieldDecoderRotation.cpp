#include "SoundFieldDecoder.h"

#include "AmbisonicsFormat.h"
#include "Kernels/KernelLevel.h"
#include "Kernels/KernelTable.h"
#include "Assertions/AssertionMacros.h"
#include "FoaRotation/FoaRotationMatrix.h"
#include "Listener/ListenerAngles.h"

#include <cmath>

using namespace SoundFieldRendering;

namespace
{
	// Euler angles in degrees to the rotation matrix, each component first rounded to single
	// precision.
	Vy::Math::TMatrix<double> MatrixForEuler(const Vy::Math::TVector<double>& Euler)
	{
		return MakeFoaRotationMatrix(static_cast<float>(Euler.X) * DegreesToRadians,
			static_cast<float>(Euler.Y) * DegreesToRadians, static_cast<float>(Euler.Z) * DegreesToRadians);
	}

	// A difference that is not a number counts as a difference.
	bool IsWithin(double A, double B, double Tolerance)
	{
		return std::abs(A - B) <= Tolerance;
	}
}

void FSoundFieldDecoder::FoaRotationInPlace(AlignedFloatBuffer& InOutFrames, float XDegrees, float YDegrees, float ZDegrees)
{
	const float Alpha = (180.0f - XDegrees) * DegreesToRadians;
	const float Beta = YDegrees * -DegreesToRadians;
	const float Gamma = ZDegrees * DegreesToRadians;
	if (InOutFrames.Num() < 1)
	{
		return;
	}
	const Vy::Math::TMatrix<double> Matrix = MakeFoaRotationMatrix(Alpha, Beta, Gamma);
	// Whole frames only: 1 to 3 trailing elements are left as they are.
	const int32 NumFrames = InOutFrames.Num() / NumFoaChannels;
	float* Frames = InOutFrames.GetData();
	GetKernels().FoaRotate(NumFrames, &Matrix.M[0][0], Frames, Frames);
}

void FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(const FAmbisonicsSoundfieldBuffer& InputData,
	FAmbisonicsSoundfieldBuffer& OutputData, const Vy::Math::TQuat<double>& EndRotation,
	const Vy::Math::TQuat<double>& StartRotation)
{
	VY_CHECK(InputData.NumChannels == 4);
	if (InputData.NumChannels < NumFoaChannels)
	{
		return; // frames of four samples cannot be read: nothing is written
	}
	const int32 NumFrames = InputData.AudioBuffer.Num() / InputData.NumChannels;
	// Only whole frames that fit in the output are written.
	VY_CHECK(OutputData.AudioBuffer.Num() >= NumFrames * 4);
	const int32 NumOutputFrames = OutputData.AudioBuffer.Num() / NumFoaChannels;
	const int32 NumWrittenFrames = NumFrames < NumOutputFrames ? NumFrames : NumOutputFrames;

	const Vy::Math::TVector<double> EndEuler = EndRotation.Euler();
	const Vy::Math::TVector<double> StartEuler = StartRotation.Euler();
	const Vy::Math::TMatrix<double> EndMatrix = MatrixForEuler(EndEuler);

	// Input frame f is elements 4f to 4f + 3, also when the packet has more than four channels.
	const float* Input = InputData.AudioBuffer.GetData();
	float* Output = OutputData.AudioBuffer.GetData();

	constexpr double Tolerance = 1e-8;
	if (IsWithin(StartEuler.X, EndEuler.X, Tolerance) && IsWithin(StartEuler.Y, EndEuler.Y, Tolerance)
		&& IsWithin(StartEuler.Z, EndEuler.Z, Tolerance))
	{
		GetKernels().FoaRotate(NumWrittenFrames, &EndMatrix.M[0][0], Input, Output);
		return;
	}

	// Frame f uses Start + f·Δ, formed by repeated addition: the last frame stops one step short
	// of the end matrix, where the next block starts.
	const Vy::Math::TMatrix<double> StartMatrix = MatrixForEuler(StartEuler);
	const double NumSteps = static_cast<double>(static_cast<float>(NumFrames));
	Vy::Math::TMatrix<double> Step;
	for (int Row = 0; Row < 4; ++Row)
	{
		for (int Column = 0; Column < 4; ++Column)
		{
			Step.M[Row][Column] = (EndMatrix.M[Row][Column] - StartMatrix.M[Row][Column]) / NumSteps;
		}
	}
	GetKernels().FoaRotateGliding(NumWrittenFrames, &StartMatrix.M[0][0], &Step.M[0][0], Input, Output);
}
