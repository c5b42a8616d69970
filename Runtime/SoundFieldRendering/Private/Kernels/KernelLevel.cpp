#include "KernelLevel.h"

#include "KernelTable.h"
#include "VectorWidthCalibration.h"

#include <atomic>

namespace SoundFieldRendering
{
	namespace
	{
		struct FLevelKernels
		{
			EKernelLevel Level;
			const FKernelTable* Table;
		};

		constexpr FLevelKernels LevelKernels[] = {
			{EKernelLevel::Baseline, &Kernels::Baseline::Table},
#if defined(__x86_64__)
			{EKernelLevel::Avx2, &Kernels::Avx2::Table},
			{EKernelLevel::Avx512, &Kernels::Avx512::Table},
			{EKernelLevel::Avx512FullWidth, &Kernels::Avx512FullWidth::Table},
#endif
		};

		const FLevelKernels* Find(EKernelLevel Level)
		{
			for (const FLevelKernels& Entry : LevelKernels)
			{
				if (Entry.Level == Level)
				{
					return &Entry;
				}
			}
			return nullptr;
		}

		bool CpuRuns(EKernelLevel Level)
		{
#if defined(__x86_64__)
			// The feature tests also ask the operating system whether it saves the wide registers.
			__builtin_cpu_init();
			const bool bAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
			switch (Level)
			{
			case EKernelLevel::Baseline:
				return true;
			case EKernelLevel::Avx2:
				return bAvx2;
			case EKernelLevel::Avx512:
			case EKernelLevel::Avx512FullWidth:
				return bAvx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
			}
			return false;
#else
			return Level == EKernelLevel::Baseline;
#endif
		}

		// Of the two AVX-512 cuts, the one for how this CPU's cores run 512-bit operations.
		bool CutFits(EKernelLevel Level)
		{
			if (Level != EKernelLevel::Avx512 && Level != EKernelLevel::Avx512FullWidth)
			{
				return true;
			}
			return GetVectorWidthCalibration().bFullWidth == (Level == EKernelLevel::Avx512FullWidth);
		}

		const FLevelKernels* FindBest()
		{
			const FLevelKernels* Best = &LevelKernels[0];
			for (const FLevelKernels& Entry : LevelKernels)
			{
				if (CpuRuns(Entry.Level) && CutFits(Entry.Level))
				{
					Best = &Entry;
				}
			}
			return Best;
		}

		// Constant-initialised to the baseline, so a call made before the library's dynamic
		// initialisation still finds working kernels; raised to the best level at load (which
		// measures the vector width once, on an AVX-512 CPU).
		constinit std::atomic<const FLevelKernels*> Active{&LevelKernels[0]};

		struct FChooseAtLoad
		{
			FChooseAtLoad() { Active.store(FindBest(), std::memory_order_relaxed); }
		};
		const FChooseAtLoad ChooseAtLoad;
	}

	const char* GetKernelLevelName(EKernelLevel Level)
	{
		switch (Level)
		{
		case EKernelLevel::Baseline:
			return "baseline";
		case EKernelLevel::Avx2:
			return "avx2";
		case EKernelLevel::Avx512:
			return "avx512";
		case EKernelLevel::Avx512FullWidth:
			return "avx512-full";
		}
		return "unknown";
	}

	EKernelLevel GetKernelLevel()
	{
		return Active.load(std::memory_order_relaxed)->Level;
	}

	EKernelLevel GetBestKernelLevel()
	{
		return FindBest()->Level;
	}

	bool IsKernelLevelAvailable(EKernelLevel Level)
	{
		return Find(Level) && CpuRuns(Level);
	}

	bool SetKernelLevelForTesting(EKernelLevel Level)
	{
		if (!IsKernelLevelAvailable(Level))
		{
			return false;
		}
		// Find cannot return null here, since the availability check has already found the entry.
		Active.store(Find(Level), std::memory_order_relaxed);
		return true;
	}

	const FKernelTable& GetKernels()
	{
		return *Active.load(std::memory_order_relaxed)->Table;
	}
}
