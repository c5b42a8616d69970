// A test fixture run once per kernel level: it forces the level for the test and restores the
// level chosen at load afterwards. A level this build or CPU lacks is skipped, never passed.
#pragma once

#include "Kernels/KernelLevel.h"

#include <gtest/gtest.h>

#include <string>

namespace KernelTesting
{
	class FKernelLevelTest : public testing::TestWithParam<SoundFieldRendering::EKernelLevel>
	{
	protected:
		void SetUp() override
		{
			if (!SoundFieldRendering::IsKernelLevelAvailable(GetParam()))
			{
				GTEST_SKIP() << "this CPU or build has no " << SoundFieldRendering::GetKernelLevelName(GetParam())
							 << " kernels";
			}
			ASSERT_TRUE(SoundFieldRendering::SetKernelLevelForTesting(GetParam()));
		}

		void TearDown() override
		{
			SoundFieldRendering::SetKernelLevelForTesting(SoundFieldRendering::GetBestKernelLevel());
		}
	};

	inline std::string LevelName(const testing::TestParamInfo<SoundFieldRendering::EKernelLevel>& Info)
	{
		return SoundFieldRendering::GetKernelLevelName(Info.param);
	}
}

// Runs the fixture's tests at every level there is.
#define SFR_INSTANTIATE_FOR_EVERY_KERNEL_LEVEL(Fixture) \
	INSTANTIATE_TEST_SUITE_P(Levels, Fixture, testing::ValuesIn(SoundFieldRendering::AllKernelLevels), \
		KernelTesting::LevelName)
