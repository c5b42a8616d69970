// A test fixture run once per kernel target: each of the module's kernel levels, forced for the
// test and restored afterwards, and the 16-lane code built for AVX2 in both of its cuts
// (SixteenLaneKernels.h). A target this build or CPU lacks is skipped, never passed.
#pragma once

#include "Kernels/KernelLevel.h"
#include "SixteenLaneKernels.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace TestSupport
{
	struct FKernelTarget
	{
		SoundFieldRendering::EKernelLevel Level;
		bool bSixteenLanesOnAvx2 = false; // run the 16-lane build instead of the level's kernels
		bool bFullWidthCuts = false;      // that build's cuts for full-width cores
	};

	inline const FKernelTarget AllKernelTargets[] = {
		{SoundFieldRendering::EKernelLevel::Baseline},
		{SoundFieldRendering::EKernelLevel::Avx2},
		{SoundFieldRendering::EKernelLevel::Avx512},
		{SoundFieldRendering::EKernelLevel::Avx512FullWidth},
		{SoundFieldRendering::EKernelLevel::Avx2, true},
		{SoundFieldRendering::EKernelLevel::Avx2, true, true},
	};

	// The 16-lane build of the target's cut: null where there is none.
	inline const SoundFieldRendering::FKernelTable* SixteenLaneTable(const FKernelTarget& Target)
	{
		return Target.bFullWidthCuts ? SixteenLaneFullWidthKernels() : SixteenLaneKernels();
	}

	class FKernelLevelTest : public testing::TestWithParam<FKernelTarget>
	{
	protected:
		void SetUp() override
		{
			const FKernelTarget& Target = GetParam();
			if (!SoundFieldRendering::IsKernelLevelAvailable(Target.Level))
			{
				GTEST_SKIP() << "this CPU or build has no " << SoundFieldRendering::GetKernelLevelName(Target.Level)
							 << " kernels";
			}
			if (Target.bSixteenLanesOnAvx2 && !SixteenLaneTable(Target))
			{
				GTEST_SKIP() << "no 16-lane build for this processor";
			}
			ASSERT_TRUE(SoundFieldRendering::SetKernelLevelForTesting(Target.Level));
		}

		void TearDown() override
		{
			SoundFieldRendering::SetKernelLevelForTesting(SoundFieldRendering::GetBestKernelLevel());
		}

		// The kernels under test: the forced level's table, or the 16-lane build's.
		const SoundFieldRendering::FKernelTable& Kernels() const
		{
			return GetParam().bSixteenLanesOnAvx2 ? *SixteenLaneTable(GetParam()) : SoundFieldRendering::GetKernels();
		}
	};

	inline std::string NameOf(const FKernelTarget& Target)
	{
		if (Target.bSixteenLanesOnAvx2)
		{
			return Target.bFullWidthCuts ? "sixteen_lanes_full_width_on_avx2" : "sixteen_lanes_on_avx2";
		}
		std::string Name = SoundFieldRendering::GetKernelLevelName(Target.Level);
		for (char& Each : Name)
		{
			Each = Each == '-' ? '_' : Each; // test names take no dash
		}
		return Name;
	}

	inline std::string TargetName(const testing::TestParamInfo<FKernelTarget>& Info)
	{
		return NameOf(Info.param);
	}

	inline void PrintTo(const FKernelTarget& Target, std::ostream* Stream)
	{
		*Stream << NameOf(Target);
	}
}

// Runs the fixture's tests on every kernel target there is.
#define SFR_INSTANTIATE_FOR_EVERY_KERNEL_TARGET(Fixture) \
	INSTANTIATE_TEST_SUITE_P(Levels, Fixture, testing::ValuesIn(TestSupport::AllKernelTargets), \
		TestSupport::TargetName)
