// A test fixture run once per kernel target: each of the module's kernel levels, forced for the
// test and restored afterwards, and the 16-lane code built for AVX2 (SixteenLaneKernels.h). A
// target this build or CPU lacks is skipped, never passed.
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
	};

	inline const FKernelTarget AllKernelTargets[] = {
		{SoundFieldRendering::EKernelLevel::Baseline},
		{SoundFieldRendering::EKernelLevel::Avx2},
		{SoundFieldRendering::EKernelLevel::Avx512},
		{SoundFieldRendering::EKernelLevel::Avx2, true},
	};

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
			if (Target.bSixteenLanesOnAvx2 && !SixteenLaneKernels())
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
			return GetParam().bSixteenLanesOnAvx2 ? *SixteenLaneKernels() : SoundFieldRendering::GetKernels();
		}
	};

	inline std::string NameOf(const FKernelTarget& Target)
	{
		return Target.bSixteenLanesOnAvx2 ? "sixteen_lanes_on_avx2" : SoundFieldRendering::GetKernelLevelName(Target.Level);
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
