// The instruction-set level the module's vector kernels run at. The level is chosen once, when
// the library is loaded, from what the CPU offers and, where it has AVX-512, from how its cores
// run 512-bit operations (VectorWidthCalibration.h); tests may force any level this build and
// CPU support, so every compiled path can be checked on one machine.
#pragma once

#include "SoundFieldRenderingApi.h"

namespace SoundFieldRendering
{
	struct FKernelTable;

	enum class EKernelLevel : int32
	{
		Baseline, // the processor's baseline: SSE2 on x86-64
		Avx2,     // x86-64 with AVX2 and FMA
		Avx512,   // x86-64 with AVX-512 Foundation and Vector Length, AVX2 and FMA, cut for cores that
		          // run a 512-bit operation as two 256-bit halves
		Avx512FullWidth, // the same instructions, cut for cores that run 512-bit operations whole
	};

	inline constexpr EKernelLevel AllKernelLevels[] = {
		EKernelLevel::Baseline, EKernelLevel::Avx2, EKernelLevel::Avx512, EKernelLevel::Avx512FullWidth};

	// "baseline", "avx2", "avx512" or "avx512-full". Real-time safe; any thread.
	SOUNDFIELDRENDERING_API const char* GetKernelLevelName(EKernelLevel Level);

	// The level the kernels run at now. Real-time safe (one atomic load); any thread.
	SOUNDFIELDRENDERING_API EKernelLevel GetKernelLevel();

	// The level chosen at load time: the highest one this build has kernels for and the CPU runs,
	// where the CPU has AVX-512 the one of its two cuts that the calibration at load picks
	// (avx512-full when 512-bit operations run at full width).
	SOUNDFIELDRENDERING_API EKernelLevel GetBestKernelLevel();

	// Whether this build has kernels for Level and the CPU (and operating system) can run them.
	SOUNDFIELDRENDERING_API bool IsKernelLevelAvailable(EKernelLevel Level);

	// Makes every later kernel call in the process run at Level. Returns false and changes
	// nothing when Level is not available. For tests and benchmarks only: calls already running
	// on other threads finish at the level they started with. Allocates nothing, takes no lock.
	SOUNDFIELDRENDERING_API bool SetKernelLevelForTesting(EKernelLevel Level);

	// The kernels of the current level. Real-time safe; any thread. Exported so that the kernel
	// tests can call each kernel at every level on arrays of their own.
	SOUNDFIELDRENDERING_API const FKernelTable& GetKernels();
}
