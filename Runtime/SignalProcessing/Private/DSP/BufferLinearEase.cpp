/*
 * Divides the difference of two gain sets by a step count, giving one quotient per gain.
 */
#include "DSP/BufferLinearEase.h"

#include "Assertions/AssertionMacros.h"

namespace Audio
{
	void FBufferLinearEase::Init(const AlignedFloatBuffer& Start, const AlignedFloatBuffer& Target, int32 NumFrames)
	{
		VY_CHECK(Start.Num() == Target.Num());
		const int32 NumGains = Start.Num() < Target.Num() ? Start.Num() : Target.Num();

		DeltaBuffer.Reset();
		DeltaBuffer.AddUninitialized(NumGains);
		float* Delta = DeltaBuffer.GetData();
		const float* StartGains = Start.GetData();
		const float* TargetGains = Target.GetData();
		const float NumSteps = static_cast<float>(NumFrames);
		for (int32 Index = 0; Index < NumGains; ++Index)
		{
			// Gains going from 0.2 to 1.0 over 4 frames give 0.2 a step; the test keeps a zero
			// count from dividing.
			Delta[Index] = NumFrames > 0 ? (TargetGains[Index] - StartGains[Index]) / NumSteps : 0.0f;
		}
	}
}
