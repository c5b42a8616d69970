/*
 * Tests how FBufferLinearEase::Init turns a start buffer, a target buffer and a step count into
 * one increment per element, the difference divided by the steps. The tests read the result back
 * through GetDeltaBuffer, and also cover repeated calls, step counts of zero or less, unequal
 * lengths and allocation.
 */
#include "DSP/BufferLinearEase.h"

#include "Memory/Memory.h"
#include "Assertions/CheckRecorder.h"

#include <gtest/gtest.h>

namespace
{
	AlignedFloatBuffer Buffer(std::initializer_list<float> Values)
	{
		AlignedFloatBuffer Result;
		for (float Value : Values)
		{
			Result.Add(Value);
		}
		return Result;
	}
}

TEST(BufferLinearEase, DefaultHoldsNoIncrements)
{
	const Audio::FBufferLinearEase Ease;
	EXPECT_EQ(Ease.GetDeltaBuffer().Num(), 0);
}

TEST(BufferLinearEase, IncrementIsTheSinglePrecisionQuotient)
{
	const auto Start = Buffer({0.0f, 1.0f, -0.3f, 0.645185f});
	const auto Target = Buffer({1.0f, 1.0f, 0.7f, -0.188982f});
	Audio::FBufferLinearEase Ease;
	FScopedCheckRecorder Recorder;
	Ease.Init(Start, Target, 3);
	EXPECT_TRUE(Recorder.IsEmpty());
	ASSERT_EQ(Ease.GetDeltaBuffer().Num(), 4);
	for (int Index = 0; Index < 4; ++Index)
	{
		const float Expected = (Target.GetData()[Index] - Start.GetData()[Index]) / 3.0f;
		EXPECT_EQ(Ease.GetDeltaBuffer().GetData()[Index], Expected);
	}
	// The literals pin the result independently of the loop above, which repeats the formula: (1 −
	// 0) / 3 rounds to 0.33333334f.
	EXPECT_EQ(Ease.GetDeltaBuffer().GetData()[0], 0.33333334f);
	EXPECT_EQ(Ease.GetDeltaBuffer().GetData()[1], 0.0f);
}

TEST(BufferLinearEase, EachInitReplacesTheIncrements)
{
	Audio::FBufferLinearEase Ease;
	Ease.Init(Buffer({0, 0, 0}), Buffer({3, 6, 9}), 3);
	// The second call is shorter on purpose: one element must remain of three, holding (2 − 0) / 4
	// = 0.5.
	Ease.Init(Buffer({0}), Buffer({2}), 4);
	ASSERT_EQ(Ease.GetDeltaBuffer().Num(), 1);
	EXPECT_EQ(Ease.GetDeltaBuffer().GetData()[0], 0.5f);
}

TEST(BufferLinearEase, NoStepsGiveZeroIncrements)
{
	for (int NumFrames : {0, -4})
	{
		Audio::FBufferLinearEase Ease;
		// Dividing anyway would give infinities for 0 steps and −1.25 as the first increment for
		// −4 steps.
		Ease.Init(Buffer({0, 1}), Buffer({5, -1}), NumFrames);
		ASSERT_EQ(Ease.GetDeltaBuffer().Num(), 2);
		EXPECT_EQ(Ease.GetDeltaBuffer().GetData()[0], 0.0f);
		EXPECT_EQ(Ease.GetDeltaBuffer().GetData()[1], 0.0f);
	}
}

TEST(BufferLinearEase, UnequalLengthsAreReportedAndTheCommonPartPrepared)
{
	Audio::FBufferLinearEase Ease;
	FScopedCheckRecorder Recorder;
	Ease.Init(Buffer({0, 0, 0}), Buffer({2, 4}), 2);
	// The report is looked up by the text of the checked expression, so rewording that check in
	// Init breaks this test.
	EXPECT_EQ(Recorder.Count("Start.Num() == Target.Num()"), 1);
	ASSERT_EQ(Ease.GetDeltaBuffer().Num(), 2);
	EXPECT_EQ(Ease.GetDeltaBuffer().GetData()[1], 2.0f);
}

TEST(BufferLinearEase, ReInitAtTheSameSizeAllocatesNothing)
{
	AlignedFloatBuffer Start, Target;
	Start.AddZeroed(36);
	Target.AddZeroed(36);
	Audio::FBufferLinearEase Ease;
	// This first call may allocate, so it runs before the counter starts.
	Ease.Init(Start, Target, 256);
	FScopedAllocationCounter Counter;
	for (int Block = 0; Block < 4; ++Block)
	{
		Ease.Init(Start, Target, 256);
	}
	EXPECT_EQ(Counter.Allocations(), 0u);
}
