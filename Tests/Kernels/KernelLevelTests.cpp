// Choosing and forcing the kernels' instruction-set level.
#include "Kernels/KernelLevel.h"
#include "Kernels/VectorWidthCalibration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

using namespace SoundFieldRendering;

namespace
{
	// The CPU flags the kernel reports in /proc/cpuinfo (it leaves out what the OS does not enable).
	std::set<std::string> CpuFlags()
	{
		std::ifstream CpuInfo("/proc/cpuinfo");
		std::string Line;
		while (std::getline(CpuInfo, Line))
		{
			// With position 0, rfind only tests whether the line begins with "flags". The first
			// such line is used, so one processor stands for all.
			if (Line.rfind("flags", 0) == 0)
			{
				std::istringstream Words(Line.substr(Line.find(':') + 1));
				return {std::istream_iterator<std::string>(Words), std::istream_iterator<std::string>()};
			}
		}
		// Reached when the file can't be opened or has no such line; the caller's check for sse2
		// then fails instead of taking every feature as absent.
		return {};
	}

	// Puts the best level back when the scope ends, including when a failed ASSERT returns early,
	// so later tests don't inherit a forced level.
	struct FRestoreLevel
	{
		~FRestoreLevel() { SetKernelLevelForTesting(GetBestKernelLevel()); }
	};
}

TEST(KernelLevel, AvailabilityFollowsTheCpuFlags)
{
#if defined(__x86_64__) && defined(__linux__)
	const std::set<std::string> Flags = CpuFlags();
	ASSERT_TRUE(Flags.count("sse2")) << "no flags read from /proc/cpuinfo";
	// The Avx2 level needs FMA as well as AVX2.
	const bool bAvx2 = Flags.count("avx2") && Flags.count("fma");
	EXPECT_TRUE(IsKernelLevelAvailable(EKernelLevel::Baseline));
	EXPECT_EQ(IsKernelLevelAvailable(EKernelLevel::Avx2), bAvx2);
	const bool bAvx512 = bAvx2 && Flags.count("avx512f") && Flags.count("avx512vl");
	EXPECT_EQ(IsKernelLevelAvailable(EKernelLevel::Avx512), bAvx512);
	// Both 512-bit levels need the same CPU flags; the calibration, not availability, chooses
	// between them.
	EXPECT_EQ(IsKernelLevelAvailable(EKernelLevel::Avx512FullWidth), bAvx512);
#else
	GTEST_SKIP() << "the CPU flags are read from Linux's /proc/cpuinfo on x86-64";
#endif
}

TEST(KernelLevel, TheLibraryStartsAtTheHighestAvailableLevelInTheCutTheCalibrationPicks)
{
	const EKernelLevel Best = GetBestKernelLevel();
	// This holds only while no forced level is left behind, so tests that force one must restore
	// it.
	EXPECT_EQ(GetKernelLevel(), Best);
	EXPECT_TRUE(IsKernelLevelAvailable(Best));
	const FVectorWidthCalibration& Calibration = GetVectorWidthCalibration();
	EXPECT_EQ(Calibration.bMeasured, IsKernelLevelAvailable(EKernelLevel::Avx512));
	if (Calibration.bMeasured)
	{
		EXPECT_EQ(Best, Calibration.bFullWidth ? EKernelLevel::Avx512FullWidth : EKernelLevel::Avx512);
		std::printf("512-bit operations at %.2f times the time of 256-bit ones (%s, measured in %.0f us)\n",
			Calibration.WideToHalfRatio, Calibration.bFullWidth ? "full width" : "split", Calibration.Microseconds);
	}
	for (EKernelLevel Level : AllKernelLevels)
	{
		// Avx512FullWidth is exempt because it can be available without being the best level, when
		// the calibration picks the split cut.
		if (Level > Best && Level != EKernelLevel::Avx512FullWidth)
		{
			EXPECT_FALSE(IsKernelLevelAvailable(Level)) << GetKernelLevelName(Level);
		}
	}
}

TEST(KernelLevel, TheVectorWidthIsMeasuredAgainAlike)
{
	// Either width runs its operations at the rate of its pipes, 1 or 2 times that of 256-bit
	// ones: a second measurement lands on the same side of the bound.
	const FVectorWidthCalibration& AtLoad = GetVectorWidthCalibration();
	if (!AtLoad.bMeasured)
	{
		GTEST_SKIP() << "no AVX-512 on this CPU";
	}
	const FVectorWidthCalibration Again = MeasureVectorWidth();
	ASSERT_TRUE(Again.bMeasured);
	EXPECT_EQ(Again.bFullWidth, AtLoad.bFullWidth) << Again.WideToHalfRatio << " against " << AtLoad.WideToHalfRatio;
	// The bounds leave slack for timing noise around the expected ratios of 1 and 2.
	EXPECT_GT(Again.WideToHalfRatio, 0.8);
	EXPECT_LT(Again.WideToHalfRatio, 2.5);
}

TEST(KernelLevel, ForcingSwitchesOnlyToAvailableLevels)
{
	const FRestoreLevel Restore;
	for (EKernelLevel Level : AllKernelLevels)
	{
		// Read afresh on each pass, since an earlier pass may have switched the level. A refused
		// request must leave this one in force.
		const EKernelLevel Before = GetKernelLevel();
		const bool bAvailable = IsKernelLevelAvailable(Level);
		EXPECT_EQ(SetKernelLevelForTesting(Level), bAvailable) << GetKernelLevelName(Level);
		EXPECT_EQ(GetKernelLevel(), bAvailable ? Level : Before) << GetKernelLevelName(Level);
	}
	const EKernelLevel Before = GetKernelLevel();
	// A number that names no level must be refused in the same way.
	EXPECT_FALSE(SetKernelLevelForTesting(static_cast<EKernelLevel>(7)));
	EXPECT_EQ(GetKernelLevel(), Before);
}
