/*
 * Feeds the rotator and the rotation matrix invalid arguments and checks three things each time:
 * the return value, the one check that is reported, and what happened to the output. Bad counts,
 * arrays and packets must leave the output as it was, while a bad quaternion is replaced and the
 * work still done. Raw arrays are framed by guard values, so a write outside them shows up. A
 * check recorder is opened before the calls under test, and its reports are matched by the text of
 * the failed condition, so rewording a condition in the rotator means changing it here too.
 */
#include "AmbisonicsRotationTestSupport.h"

#include "Assertions/CheckRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace RotationTesting;

namespace
{
	// Exactly representable as a float, so it can be compared with !=, and far outside what
	// rotating samples between -1 and 1 can produce.
	constexpr float Guard = -1234.5f;
	constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

	// Input of NumFrames frames of 9 channels, output of NumOutSamples samples with guards on
	// both sides.
	struct FBlock
	{
		std::vector<float> In;
		std::vector<float> Out;

		// A negative count gives an empty input; converted to a vector size it would become huge.
		// The output gets 16 guards on each side, so 90 samples take 122 elements.
		FBlock(int NumInSamples, int NumOutSamples) : In(std::max(NumInSamples, 0), 0.5f), Out(NumOutSamples + 32, Guard) {}
		float* OutData() { return Out.data() + 16; }
		// NumOutSamples must be the count given to the constructor, as it locates the guards
		// behind the samples.
		bool GuardsHold(int NumOutSamples) const
		{
			for (int Index = 0; Index < 16; ++Index)
			{
				if (Out[Index] != Guard || Out[16 + NumOutSamples + Index] != Guard)
				{
					return false;
				}
			}
			return true;
		}
		// Stricter than GuardsHold: the sample area itself must still hold the guard value too.
		bool OutputUntouched() const
		{
			for (float Value : Out)
			{
				if (Value != Guard)
				{
					return false;
				}
			}
			return true;
		}
	};
}

TEST(AmbisonicsRotatorBadInput, CountsAndArraysAreReportedAndNothingIsWritten)
{
	struct FCase
	{
		const char* Name;
		int NumChannels;
		int NumInSamples;
		int NumOutSamples;
		bool bNullIn;
		const char* Report;
	};
	// Each row breaks one condition and keeps the others. With 9 channels, 90 samples are 10
	// frames and need 90 output samples, so 89 is one short; 5 samples give 5 / 9 = 0 frames.
	const FCase Cases[] = {
		{"no order: 0 channels", 0, 90, 90, false, "IsAmbisonicChannelCount(NumChannels)"},
		{"no order: 2 channels", 2, 90, 90, false, "IsAmbisonicChannelCount(NumChannels)"},
		{"no order: 5 channels", 5, 90, 90, false, "IsAmbisonicChannelCount(NumChannels)"},
		{"order 6: 49 channels", 49, 98, 98, false, "IsAmbisonicChannelCount(NumChannels)"},
		{"negative channels", -4, 90, 90, false, "IsAmbisonicChannelCount(NumChannels)"},
		{"output one sample short", 9, 90, 89, false, "NumOutSamples >= NumFrames * NumChannels"},
		{"output empty", 9, 90, 0, false, "NumOutSamples >= NumFrames * NumChannels"},
		{"null input", 9, 90, 90, true, "InFrames && OutFrames"},
		{"a negative sample count", 9, -16, 90, false, "NumInSamples >= 0"},
		{"no whole frame", 9, 5, 90, false, "NumFrames > 0 || NumInSamples == 0"},
	};
	int Checked = 0;
	for (const FCase& Case : Cases)
	{
		FBlock Block(Case.NumInSamples, Case.NumOutSamples);
		FAmbisonicsRotator Rotator;
		FScopedCheckRecorder Recorder;
		EXPECT_FALSE(Rotator.Rotate(Case.bNullIn ? nullptr : Block.In.data(), Case.NumInSamples, Block.OutData(),
			Case.NumOutSamples, Case.NumChannels, FQuat::Identity, AboutAxis(0, 0, 1, 30.0)))
			<< Case.Name;
		EXPECT_EQ(Recorder.Count(Case.Report), 1) << Case.Name;
		// Together with the count above, this shows that the expected report came once and that no
		// other check fired.
		EXPECT_EQ(Recorder.GetReports().size(), 1u) << Case.Name;
		EXPECT_TRUE(Block.OutputUntouched()) << Case.Name;
		++Checked;
	}
	EXPECT_EQ(Checked, 10);
}

// A bad orientation is reported; the block is still rotated within its arrays, by the normalised
// quaternion, or by the identity where there is no direction to normalise.
TEST(AmbisonicsRotatorBadInput, BadQuaternionsAreReportedAndReplaced)
{
	const FQuat Yaw = AboutAxis(0, 0, 1, 30.0);
	struct FCase
	{
		const char* Name;
		FQuat Bad;
		FQuat StandsFor;
	};
	// StandsFor is the rotation the bad value must act as. Doubling Yaw changes only its length,
	// so normalising gives Yaw back; zero, NaN and infinity leave no direction and become the
	// identity.
	const FCase Cases[] = {
		{"twice as long", FQuat(2 * Yaw.X, 2 * Yaw.Y, 2 * Yaw.Z, 2 * Yaw.W), Yaw},
		{"slightly long", FQuat(0, 0, 0, 1.001), FQuat::Identity},
		{"zero", FQuat(0, 0, 0, 0), FQuat::Identity},
		{"NaN", FQuat(NaN, 0, 0, 1), FQuat::Identity},
		{"infinite", FQuat(0, std::numeric_limits<double>::infinity(), 0, 1), FQuat::Identity},
	};
	for (const FCase& Case : Cases)
	{
		// The bad value is tried at the start and at the end of the block, with the valid yaw at
		// the other side.
		for (const bool bBadStart : {true, false})
		{
			const int NumSamples = 9 * 40;
			FBlock Block(NumSamples, NumSamples);
			std::mt19937 Random(3);
			std::uniform_real_distribution<float> Sample(-1.0f, 1.0f);
			for (float& Value : Block.In)
			{
				Value = Sample(Random);
			}
			// Two rotators, so no state left by the bad call can reach the expected result.
			FAmbisonicsRotator Rotator, Reference;
			FScopedCheckRecorder Recorder;
			const FQuat Start = bBadStart ? Case.Bad : Yaw;
			const FQuat End = bBadStart ? Yaw : Case.Bad;
			// False here means that something was reported, not that the output was left
			// unwritten.
			EXPECT_FALSE(Rotator.Rotate(Block.In.data(), NumSamples, Block.OutData(), NumSamples, 9, Start, End)) << Case.Name;
			EXPECT_EQ(Recorder.Count("IsUnitQuaternion(Rotation)"), 1) << Case.Name;
			EXPECT_EQ(Recorder.GetReports().size(), 1u) << Case.Name;
			EXPECT_TRUE(Block.GuardsHold(NumSamples)) << Case.Name;

			std::vector<float> Expected(NumSamples);
			Reference.Rotate(Block.In.data(), NumSamples, Expected.data(), NumSamples, 9, bBadStart ? Case.StandsFor : Yaw,
				bBadStart ? Yaw : Case.StandsFor);
			for (int Index = 0; Index < NumSamples; ++Index)
			{
				// A small tolerance, since normalising the bad quaternion may round differently
				// from the valid one.
				ASSERT_NEAR(Block.OutData()[Index], Expected[Index], 1e-6) << Case.Name;
			}
		}
	}
}

TEST(AmbisonicsRotatorBadInput, BadPacketsAreReportedAndTheOutputIsLeftAlone)
{
	FAmbisonicsSoundfieldBuffer Input;
	Input.NumChannels = 7;
	// 70 samples are ten whole frames of 7 channels, so the channel count is the only thing wrong.
	Input.AudioBuffer.SetNumZeroed(70);
	FAmbisonicsSoundfieldBuffer Output;
	Output.NumChannels = 4;
	Output.AudioBuffer.SetNumZeroed(8);
	// One marked sample among zeros reveals a buffer that was cleared or refilled at the same
	// size.
	Output.AudioBuffer[3] = Guard;
	FAmbisonicsRotator Rotator;
	FScopedCheckRecorder Recorder;
	EXPECT_FALSE(Rotator.RotatePacket(Input, Output));
	EXPECT_EQ(Recorder.Count("IsAmbisonicChannelCount(NumChannels)"), 1);
	EXPECT_EQ(Output.NumChannels, 4);
	ASSERT_EQ(Output.AudioBuffer.Num(), 8);
	EXPECT_EQ(Output.AudioBuffer[3], Guard);

	// Samples, but not one whole frame: reported, the previous output stays as it was.
	Input.NumChannels = 9;
	Input.AudioBuffer.SetNumZeroed(5);
	EXPECT_FALSE(Rotator.RotatePacket(Input, Output));
	EXPECT_EQ(Recorder.Count("NumFrames > 0 || InputData.AudioBuffer.Num() == 0"), 1);
	// The recorder is shared by all three calls, so the total is now two and must stay there after
	// the empty packet.
	EXPECT_EQ(Recorder.GetReports().size(), 2u);
	EXPECT_EQ(Output.NumChannels, 4);
	ASSERT_EQ(Output.AudioBuffer.Num(), 8);
	EXPECT_EQ(Output.AudioBuffer[3], Guard);

	// An empty packet is no fault: the output is empty too.
	Input.AudioBuffer.SetNumZeroed(0);
	EXPECT_TRUE(Rotator.RotatePacket(Input, Output));
	EXPECT_EQ(Output.AudioBuffer.Num(), 0);
	EXPECT_EQ(Output.NumChannels, 9);
	EXPECT_EQ(Recorder.GetReports().size(), 2u);
}

TEST(AmbisonicsRotationMatrixBadInput, OrdersOutsideTheRangeAreReportedAndLeaveTheMatrix)
{
	// The nearest invalid order on each side of 0 to 5, and one far above.
	for (const int Order : {-1, 6, 100})
	{
		FAmbisonicsRotationMatrix Matrix;
		FScopedCheckRecorder Recorder;
		EXPECT_FALSE(Matrix.Set(AboutAxis(0, 0, 1, 30.0), Order));
		EXPECT_EQ(Recorder.Count("Order >= 0 && Order <= 5"), 1);
		EXPECT_EQ(Matrix.GetOrder(), 5);
		// The untouched default is the identity of order 5. A yaw of 30° would have put cos 30°,
		// about 0.866, in this entry.
		EXPECT_EQ(Matrix.Get(1, 1), 1.0);
	}
	FAmbisonicsRotationMatrix Matrix;
	FScopedCheckRecorder Recorder;
	// Unlike a bad order, a bad quaternion still sets the matrix: it becomes the identity at the
	// requested order 3, whose last channel is 15.
	EXPECT_FALSE(Matrix.Set(FQuat(0, 0, 0, 0), 3));
	EXPECT_EQ(Recorder.Count("IsUnitQuaternion(Rotation)"), 1);
	EXPECT_EQ(Matrix.GetOrder(), 3);
	EXPECT_EQ(Matrix.Get(15, 15), 1.0);
}
