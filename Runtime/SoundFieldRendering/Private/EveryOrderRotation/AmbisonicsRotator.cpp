#include "AmbisonicsRotation.h"

#include "AmbisonicsFormat.h"

#include "Kernels/KernelLevel.h"
#include "Kernels/KernelTable.h"
#include "Misc/AssertionMacros.h"
#include "EveryOrderRotation/RotationQuaternion.h"
#include "EveryOrderRotation/RotationTurn.h"
#include "EveryOrderRotation/ZyzRotationColumns.h"

#include <numbers>

using namespace SoundFieldRendering;

namespace
{
	using FQuat = Vy::Math::TQuat<double>;

	bool IsAmbisonicChannelCount(int32 NumChannels)
	{
		return OrderOfChannelCount(NumChannels) >= 0;
	}

	constexpr double MaxStepRadians = FAmbisonicsRotator::MaxTurnStepDegrees * std::numbers::pi / 180.0;
}

FAmbisonicsRotator::FAmbisonicsRotator() = default;

bool FAmbisonicsRotator::Rotate(const float* InFrames, int32 NumInSamples, float* OutFrames, int32 NumOutSamples,
	int32 NumChannels, const FQuat& StartRotation, const FQuat& EndRotation)
{
	if (!VY_CHECK(IsAmbisonicChannelCount(NumChannels)))
	{
		return false;
	}
	if (!VY_CHECK(NumInSamples >= 0))
	{
		return false;
	}
	const int32 NumFrames = NumInSamples / NumChannels;
	if (!VY_CHECK(NumFrames > 0 || NumInSamples == 0))
	{
		return false;
	}
	if (NumFrames == 0)
	{
		return true;
	}
	if (!VY_CHECK(InFrames && OutFrames) || !VY_CHECK(NumOutSamples >= NumFrames * NumChannels))
	{
		return false;
	}
	return RotateChecked(InFrames, OutFrames, NumFrames, OrderOfChannelCount(NumChannels), StartRotation, EndRotation);
}

bool FAmbisonicsRotator::RotatePacket(const FAmbisonicsSoundfieldBuffer& InputData, FAmbisonicsSoundfieldBuffer& OutputData)
{
	const int32 NumChannels = InputData.NumChannels;
	if (!VY_CHECK(IsAmbisonicChannelCount(NumChannels)))
	{
		return false;
	}
	const int32 NumFrames = InputData.AudioBuffer.Num() / NumChannels;
	if (!VY_CHECK(NumFrames > 0 || InputData.AudioBuffer.Num() == 0))
	{
		return false;
	}
	// Grows the output's storage only when it must (the input's storage stays where it is, also
	// when OutputData is InputData).
	OutputData.AudioBuffer.SetNumZeroed(NumFrames * NumChannels);
	OutputData.NumChannels = NumChannels;
	if (NumFrames == 0)
	{
		return true;
	}
	return RotateChecked(InputData.AudioBuffer.GetData(), OutputData.AudioBuffer.GetData(), NumFrames,
		OrderOfChannelCount(NumChannels), InputData.PreviousRotation, InputData.Rotation);
}

bool FAmbisonicsRotator::RotateChecked(const float* InFrames, float* OutFrames, int32 NumFrames, int32 Order,
	const FQuat& StartRotation, const FQuat& EndRotation)
{
	FQuat Start, End;
	const bool bStartUnit = ToUnitQuaternion(StartRotation, Start);
	const bool bEndUnit = ToUnitQuaternion(EndRotation, End);
	const FTurn Turn = MakeTurn(Start, End);
	const auto RotateFrames = GetKernels().AmbisonicsRotate;
	if (Turn.Angle == 0.0)
	{
		UseSteadyMatrix(End, Order);
		RotateFrames(NumFrames, Order, SteadyMatrix, InFrames, OutFrames);
		return bStartUnit && bEndUnit;
	}
	// Each step by the rotation of its middle frame, at fraction f / NumFrames of the turn for
	// frame f.
	const int32 NumSteps = NumTurnSteps(Turn, NumFrames, MaxStepRadians, MinTurnStepFrames);
	for (int32 Step = 0; Step < NumSteps; ++Step)
	{
		const int32 First = FirstFrameOfStep(Step, NumSteps, NumFrames);
		const int32 NumStepFrames = FirstFrameOfStep(Step + 1, NumSteps, NumFrames) - First;
		const double Middle = First + 0.5 * (NumStepFrames - 1);
		BuildZyzRotationColumns(OrientationAlong(Turn, Middle / NumFrames), Order, StepMatrix);
		const int64 Offset = static_cast<int64>(First) * NumChannelsOfOrder(Order);
		RotateFrames(NumStepFrames, Order, StepMatrix, InFrames + Offset, OutFrames + Offset);
	}
	return bStartUnit && bEndUnit;
}

void FAmbisonicsRotator::UseSteadyMatrix(const FQuat& Rotation, int32 Order)
{
	if (Order == SteadyOrder && Rotation == SteadyRotation)
	{
		return;
	}
	BuildZyzRotationColumns(Rotation, Order, SteadyMatrix);
	SteadyRotation = Rotation;
	SteadyOrder = Order;
}
