// Choosing and forcing the kernels' instruction-set level.
#include "Kernels/KernelLevel.h"

#include <gtest/gtest.h>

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
			// rfind with position 0 can match only at the start of the line, so this is a prefix
			// test.
			if (Line.rfind("flags", 0) == 0)
			{
				// Splits what follows the colon at whitespace: "flags : fpu sse2" gives {"fpu",
				// "sse2"}. Only the first such line is read.
				std::istringstream Words(Line.substr(Line.find(':') + 1));
				return {std::istream_iterator<std::string>(Words), std::istream_iterator<std::string>()};
			}
		}
		return {};
	}

	// Puts the best level back when a test's scope ends, early returns included, because plain
	// TEST cases have no TearDown to do it.
	struct FRestoreLevel
	{
		~FRestoreLevel() { SetKernelLevelForTesting(GetBestKernelLevel()); }
	};
}

TEST(KernelLevel, AvailabilityFollowsTheCpuFlags)
{
#if defined(__x86_64__) && defined(__linux__)
	const std::set<std::string> Flags = CpuFlags();
	// Every x86-64 processor has SSE2, so its absence means the flags were not read, and the
	// comparisons below would mean nothing.
	ASSERT_TRUE(Flags.count("sse2")) << "no flags read from /proc/cpuinfo";
	const bool bAvx2 = Flags.count("avx2") && Flags.count("fma");
	EXPECT_TRUE(IsKernelLevelAvailable(EKernelLevel::Baseline));
	EXPECT_EQ(IsKernelLevelAvailable(EKernelLevel::Avx2), bAvx2);
	EXPECT_EQ(IsKernelLevelAvailable(EKernelLevel::Avx512), bAvx2 && Flags.count("avx512f") && Flags.count("avx512vl"));
#else
	GTEST_SKIP() << "the CPU flags are read from Linux's /proc/cpuinfo on x86-64";
#endif
}

TEST(KernelLevel, TheLibraryStartsAtTheHighestAvailableLevel)
{
	const EKernelLevel Best = GetBestKernelLevel();
	EXPECT_EQ(GetKernelLevel(), Best);
	EXPECT_TRUE(IsKernelLevelAvailable(Best));
	for (EKernelLevel Level : AllKernelLevels)
	{
		// Relies on the enumerators being ordered from lowest to highest level.
		if (Level > Best)
		{
			EXPECT_FALSE(IsKernelLevelAvailable(Level)) << GetKernelLevelName(Level);
		}
	}
}

TEST(KernelLevel, ForcingSwitchesOnlyToAvailableLevels)
{
	const FRestoreLevel Restore;
	for (EKernelLevel Level : AllKernelLevels)
	{
		// Taken afresh on each pass, because a refused level must leave the one forced by the
		// previous pass in place.
		const EKernelLevel Before = GetKernelLevel();
		const bool bAvailable = IsKernelLevelAvailable(Level);
		EXPECT_EQ(SetKernelLevelForTesting(Level), bAvailable) << GetKernelLevelName(Level);
		EXPECT_EQ(GetKernelLevel(), bAvailable ? Level : Before) << GetKernelLevelName(Level);
	}
	const EKernelLevel Before = GetKernelLevel();
	// A value cast from a bare integer must be refused in the same way, with the current level
	// unchanged.
	EXPECT_FALSE(SetKernelLevelForTesting(static_cast<EKernelLevel>(7)));
	EXPECT_EQ(GetKernelLevel(), Before);
}
