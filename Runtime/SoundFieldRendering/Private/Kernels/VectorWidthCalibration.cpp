/*
 * Times the same number of fused multiply-adds on 512-bit and on 256-bit registers and turns the
 * two times into a ratio that tells how the cores run the wider ones. MeasureVectorWidth runs the
 * timing loop at both widths and fills a fresh result on each call. GetVectorWidthCalibration
 * keeps the first such result for the life of the process, and the kernel choice in
 * KernelLevel.cpp reads it there. Off x86-64, or without AVX-512, the result keeps its defaults
 * and no timing is done.
 */
#include "VectorWidthCalibration.h"

#include <chrono>
#include <cstdint>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace SoundFieldRendering
{
	namespace
	{
#if defined(__x86_64__)
		// Timestamp counter ticks for Iterations × 12 independent fused multiply-adds, the
		// accumulators zero (no subnormal operands), on zmm (bWide) or ymm registers. Inline
		// assembly, so that no compiler folds or reorders the chains; run only where the CPU has
		// AVX-512.
		template <bool bWide>
		uint64_t TicksOfMultiplyAdds(int64_t Iterations)
		{
			// The first fence lets earlier instructions finish before the counter is read, the
			// second keeps the loop from starting before that reading.
			_mm_lfence();
			const uint64_t Start = __rdtsc();
			_mm_lfence();
// The loop on registers of prefix R ("zmm" or "ymm"): operands 12 and 13 zeroed whole (a VEX
// operation on their low 128 bits clears the rest), 12 accumulators 0 to 11.
#define SFR_MULTIPLY_ADD_LOOP(R)                                                                          \
	"vpxor %%xmm12, %%xmm12, %%xmm12\n\t"                                                                \
	"vpxor %%xmm13, %%xmm13, %%xmm13\n\t"                                                                \
	"1:\n\t"                                                                                             \
	"vfmadd231pd %%" R "12, %%" R "13, %%" R "0\n\t"                                                     \
	"vfmadd231pd %%" R "12, %%" R "13, %%" R "1\n\t"                                                     \
	"vfmadd231pd %%" R "12, %%" R "13, %%" R "2\n\t"                                                     \
	"vfmadd231pd %%" R "12, %%" R "13, %%" R "3\n\t"                                                     \
	"vfmadd231pd %%" R "12, %%" R "13, %%" R "4\n\t"                                                     \
	"vfmadd231pd %%" R "12, %%" R "13, %%" R "5\n\t"                                                     \
	"vfmadd231pd %%" R "12, %%" R "13, %%" R "6\n\t"                                                     \
	"vfmadd231pd %%" R "12, %%" R "13, %%" R "7\n\t"                                                     \
	"vfmadd231pd %%" R "12, %%" R "13, %%" R "8\n\t"                                                     \
	"vfmadd231pd %%" R "12, %%" R "13, %%" R "9\n\t"                                                     \
	"vfmadd231pd %%" R "12, %%" R "13, %%" R "10\n\t"                                                    \
	"vfmadd231pd %%" R "12, %%" R "13, %%" R "11\n\t"                                                    \
	"dec %0\n\t"                                                                                         \
	"jnz 1b\n\t"                                                                                         \
	"vzeroupper"
			// The loop counts down before it tests, so Iterations must be at least 1: 0 would wrap
			// round and run for 2^64 passes. Naming the xmm registers as clobbered covers their
			// ymm and zmm forms too.
			if constexpr (bWide)
			{
				asm volatile(SFR_MULTIPLY_ADD_LOOP("zmm")
					: "+r"(Iterations)
					:
					: "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
					"xmm11", "xmm12", "xmm13", "cc");
			}
			else
			{
				asm volatile(SFR_MULTIPLY_ADD_LOOP("ymm")
					: "+r"(Iterations)
					:
					: "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
					"xmm11", "xmm12", "xmm13", "cc");
			}
#undef SFR_MULTIPLY_ADD_LOOP
			// Without this fence the counter could be read while multiply-adds are still in
			// flight, and the time would come out short.
			_mm_lfence();
			return __rdtsc() - Start;
		}

		bool CpuHasAvx512()
		{
			// Needed before the feature test because this can run during the library's dynamic
			// initialisation.
			__builtin_cpu_init();
			return __builtin_cpu_supports("avx512f");
		}
#endif
	}

	FVectorWidthCalibration MeasureVectorWidth()
	{
		FVectorWidthCalibration Result;
#if defined(__x86_64__)
		if (!CpuHasAvx512())
		{
			return Result;
		}
		const auto Began = std::chrono::steady_clock::now();
		constexpr int64_t WarmUpIterations = 20000; // about 50 µs of 512-bit work
		constexpr int64_t Iterations = 1000;        // 12 000 operations a round: 3 to 6 µs
		constexpr int32 Rounds = 8;
		// The ticks are dropped: this run only brings the wide units up to speed.
		TicksOfMultiplyAdds<true>(WarmUpIterations);
		uint64_t Wide = UINT64_MAX;
		uint64_t Half = UINT64_MAX;
		for (int32 Round = 0; Round < Rounds; ++Round)
		{
			// Interleaving the widths exposes both to the same clock changes, and an interrupted
			// round loses out to the minimum.
			const uint64_t HalfTicks = TicksOfMultiplyAdds<false>(Iterations);
			const uint64_t WideTicks = TicksOfMultiplyAdds<true>(Iterations);
			Half = HalfTicks < Half ? HalfTicks : Half;
			Wide = WideTicks < Wide ? WideTicks : Wide;
		}
		Result.bMeasured = true;
		// Both loops execute equally many instructions, so 3000 ticks against 6000 gives 2.0,
		// split, and 3000 against 3150 gives 1.05, full width.
		Result.WideToHalfRatio = static_cast<double>(Wide) / static_cast<double>(Half > 0 ? Half : 1);
		Result.bFullWidth = Result.WideToHalfRatio < FullWidthRatioBound;
		// Includes the warm-up, since Began is taken before it.
		Result.Microseconds =
			std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - Began).count();
#endif
		return Result;
	}

	const FVectorWidthCalibration& GetVectorWidthCalibration()
	{
		// Initialised by the first caller, while concurrent callers wait for it to finish.
		static const FVectorWidthCalibration AtLoad = MeasureVectorWidth();
		return AtLoad;
	}
}
