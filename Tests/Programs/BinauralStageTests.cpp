// The program's headphone stage: output in step with the input frame for frame, the latency taken
// out, and what goes beside the HRTFs added in step.
#include "BinauralStage.h"

#include <gtest/gtest.h>

namespace
{
	TEST(BinauralStage, OutputIsInStepWithTheInputAndWhatGoesBeside)
	{
		FBinauralStageOptions Options;
		Options.Order = 1;
		FBinauralStage Stage(Options, 48000);
		constexpr int32 NumFrames = 1000;
		constexpr int32 BesideFrame = 300;
		constexpr int32 ImpulseFrame = 450;
		AlignedFloatBuffer Field;
		Field.AddZeroed(4 * NumFrames);
		Field[4 * ImpulseFrame] = 1.0f; // channel 0 only: the same for both ears and any turn
		AlignedFloatBuffer Beside;
		Beside.AddZeroed(2 * NumFrames);
		Beside[2 * BesideFrame + 1] = 1.0f;

		std::vector<float> Heard;
		AlignedFloatBuffer Stereo;
		for (int32 Done = 0; Done < NumFrames; Done += 70)
		{
			const int32 Count = std::min(70, NumFrames - Done);
			AlignedFloatBuffer Block;
			Block.Append(Field.GetData() + 4 * Done, 4 * Count);
			AlignedFloatBuffer BlockBeside;
			BlockBeside.Append(Beside.GetData() + 2 * Done, 2 * Count);
			Stage.Render(Block, 4, Vy::Math::TQuat<double>(0.0, 0.0, 0.38268343236, 0.92387953251), Stereo, &BlockBeside);
			Heard.insert(Heard.end(), Stereo.GetData(), Stereo.GetData() + Stereo.Num());
		}
		Stage.Flush(Stereo);
		Heard.insert(Heard.end(), Stereo.GetData(), Stereo.GetData() + Stereo.Num());

		ASSERT_EQ(Heard.size(), 2u * NumFrames);
		// Transform round-off spreads a few 1e-9 before the impulse; its taps are near 0.1.
		EXPECT_NEAR(Heard[2 * BesideFrame + 1], 0.5f, 1e-6f); // at order 1, half
		EXPECT_NEAR(Heard[2 * BesideFrame], 0.0f, 1e-6f);
		// The omnidirectional impulse reaches neither ear before it is played, and both after.
		for (int32 Frame = 0; Frame < ImpulseFrame; ++Frame)
		{
			if (Frame != BesideFrame)
			{
				ASSERT_NEAR(Heard[2 * Frame], 0.0f, 1e-6f) << Frame;
				ASSERT_NEAR(Heard[2 * Frame + 1], 0.0f, 1e-6f) << Frame;
			}
		}
		float Loudest = 0.0f;
		for (int32 Frame = ImpulseFrame; Frame < ImpulseFrame + 100; ++Frame)
		{
			Loudest = std::max(Loudest, std::abs(Heard[2 * Frame]));
		}
		EXPECT_GT(Loudest, 0.01f);
	}
}
