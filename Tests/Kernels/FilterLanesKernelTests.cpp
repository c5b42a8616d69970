// The side-by-side filter sections on every kernel target give the bits of the plain loop.
#include "KernelLevelFixture.h"
#include "KernelTestData.h"
#include "Kernels/KernelTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::FTestNumbers;
using TestSupport::SameBits;

namespace
{
	// Each test here runs once per kernel target and takes its function table from Kernels(), so
	// the same cases check every build of the filter.
	class FilterLanesKernel : public TestSupport::FKernelLevelTest
	{
	};
	SFR_INSTANTIATE_FOR_EVERY_KERNEL_TARGET(FilterLanesKernel);

	// One filter call to compare. With SpecialEvery at 0 the data holds no special values;
	// bInPlace makes the kernel read and write the same buffer.
	struct FFilterCase
	{
		int NumFrames;
		int NumLanes;
		int NumSections;
		int SpecialEvery = 0;
		bool bInPlace = false;
	};

	// Lane by lane, frame by frame, section by section.
	void PlainFilter(const FFilterCase& Case, int LaneStride, const float* Coefficients, float* State, const float* In,
		int InStride, float* Out, int OutStride)
	{
		// Lanes share no state, so their order is free. Within a lane the frames must run in
		// order, because State carries over from one to the next.
		for (int Lane = 0; Lane < Case.NumLanes; ++Lane)
		{
			for (int Frame = 0; Frame < Case.NumFrames; ++Frame)
			{
				float X = In[Frame * InStride + Lane];
				for (int Section = 0; Section < Case.NumSections; ++Section)
				{
					// Each section holds five rows of coefficients and two of state, one value per
					// lane, with rows LaneStride apart. With a stride of 7, lane 2 of section 1
					// starts at coefficient 35 + 2 = 37 and state 14 + 2 = 16.
					const float* C = Coefficients + Section * 5 * LaneStride + Lane;
					float* S = State + Section * 2 * LaneStride + Lane;
					const float Y = C[0] * X + S[0];
					// This must come before the next line, which overwrites the S[LaneStride] read
					// here. The parentheses fix the order of rounding, which a comparison of bits
					// depends on.
					S[0] = (C[LaneStride] * X - C[3 * LaneStride] * Y) + S[LaneStride];
					S[LaneStride] = C[2 * LaneStride] * X - C[4 * LaneStride] * Y;
					// The output of one section is the input of the next.
					X = Y;
				}
				Out[Frame * OutStride + Lane] = X;
			}
		}
	}

	testing::AssertionResult FilterMatchesPlainLoop(const SoundFieldRendering::FKernelTable& Kernels,
		const FFilterCase& Case, unsigned Seed)
	{
		FTestNumbers Numbers(Seed);
		// The three strides differ from each other out of place and all exceed the lane count, so
		// a kernel that mixes them up or assumes packed rows gives different results.
		const int LaneStride = Case.NumLanes + 3;
		const int InStride = Case.NumLanes + 2;
		const int OutStride = Case.bInPlace ? InStride : Case.NumLanes + 5;
		// Coefficients below 1 in size keep the recursion bounded over the longest blocks.
		std::vector<float> Coefficients = Numbers.Fill(size_t(3) * 5 * LaneStride, Case.SpecialEvery);
		for (float& C : Coefficients)
		{
			C = C / 8192.0f;
		}
		// Coefficients and state have room for three sections, so NumSections must not exceed 3.
		std::vector<float> State = Numbers.Fill(size_t(3) * 2 * LaneStride, Case.SpecialEvery);
		// The extra frame keeps the buffers non-empty when NumFrames is 0.
		const std::vector<float> In = Numbers.Fill(size_t(Case.NumFrames + 1) * InStride, Case.SpecialEvery);

		std::vector<float> ExpectedState = State;
		std::vector<float> ExpectedOut(size_t(Case.NumFrames + 1) * OutStride, TestSupport::Unwritten);
		PlainFilter(Case, LaneStride, Coefficients.data(), ExpectedState.data(), In.data(), InStride,
			ExpectedOut.data(), OutStride);

		// In place, the kernel works on a copy, so In keeps the original samples for the check
		// beyond the lanes.
		std::vector<float> Out = Case.bInPlace ? In : std::vector<float>(ExpectedOut.size(), TestSupport::Unwritten);
		const float* Input = Case.bInPlace ? Out.data() : In.data();
		Kernels.FilterLanes(Case.NumFrames, Case.NumLanes, LaneStride, Case.NumSections, Coefficients.data(),
			State.data(), Input, InStride, Out.data(), OutStride);

		for (int Frame = 0; Frame < Case.NumFrames; ++Frame)
		{
			for (int Lane = 0; Lane < Case.NumLanes; ++Lane)
			{
				const size_t Index = size_t(Frame) * OutStride + Lane;
				if (testing::AssertionResult Same = SameBits(ExpectedOut[Index], Out[Index]); !Same)
				{
					return Same << " at frame " << Frame << ", lane " << Lane;
				}
			}
			// Beyond the lanes nothing is written (in place: the input stays).
			for (int Lane = Case.NumLanes; Lane < OutStride; ++Lane)
			{
				const size_t Index = size_t(Frame) * OutStride + Lane;
				const float Before = Case.bInPlace ? In[Index] : TestSupport::Unwritten;
				if (testing::AssertionResult Same = SameBits(Before, Out[Index]); !Same)
				{
					return Same << " beyond the lanes at frame " << Frame << ", lane " << Lane;
				}
			}
		}
		// The whole array is compared, so the columns past NumLanes and the sections past
		// NumSections must still hold their starting values.
		for (size_t Index = 0; Index < State.size(); ++Index)
		{
			if (testing::AssertionResult Same = SameBits(ExpectedState[Index], State[Index]); !Same)
			{
				return Same << " in state element " << Index;
			}
		}
		return testing::AssertionSuccess();
	}
}

TEST_P(FilterLanesKernel, MatchesThePlainLoopForEveryLaneCountAndSectionCount)
{
	// Every remainder of the 16-, 8- and 4-lane groups; blocks from 0 frames to a long one.
	int NumCases = 0;
	for (int NumLanes : {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 25, 31, 36, 64, 100})
	{
		for (int NumSections : {1, 2, 3})
		{
			for (int NumFrames : {0, 1, 2, 7, 64, 513})
			{
				for (bool bInPlace : {false, true})
				{
					const FFilterCase Case{NumFrames, NumLanes, NumSections, 0, bInPlace};
					// The running count gives each case its own seed, so a failing case can be
					// repeated with the same numbers.
					ASSERT_TRUE(FilterMatchesPlainLoop(Kernels(), Case, 300 + NumCases))
						<< NumLanes << " lanes, " << NumSections << " sections, " << NumFrames << " frames"
						<< (bInPlace ? ", in place" : "");
					++NumCases;
				}
			}
		}
	}
	EXPECT_EQ(NumCases, 17 * 3 * 6 * 2);
}

TEST_P(FilterLanesKernel, SpecialValuesFollowThePlainLoop)
{
	int NumCases = 0;
	// 21 lanes split into 16 + 4 + 1, and 3 lanes are fewer than the smallest group.
	for (int NumLanes : {3, 16, 21, 36})
	{
		for (int NumSections : {1, 2, 3})
		{
			const FFilterCase Case{33, NumLanes, NumSections, 7};
			ASSERT_TRUE(FilterMatchesPlainLoop(Kernels(), Case, 900 + NumCases)) << NumLanes << " lanes";
			++NumCases;
		}
	}
	EXPECT_EQ(NumCases, 12);
}
