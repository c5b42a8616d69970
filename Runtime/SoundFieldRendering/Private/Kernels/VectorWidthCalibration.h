// How this machine's cores run 512-bit operations: whole, as fast as 256-bit ones (full width),
// or as two 256-bit halves at half the rate (split). The AVX-512 kernels are cut differently for
// the two: a vector of 8 doubles beside one of 4 pays where 512-bit operations run whole, three
// vectors of 4 where they are split.
#pragma once

#include "SoundFieldRenderingApi.h"

namespace SoundFieldRendering
{
	struct FVectorWidthCalibration
	{
		bool bMeasured = false;     // false where the CPU has no AVX-512: nothing to tell
		double WideToHalfRatio = 0; // time of independent 512-bit fused multiply-adds over that of as many 256-bit ones
		double Microseconds = 0;    // how long the measurement took
		bool bFullWidth = false;    // WideToHalfRatio below FullWidthRatioBound
	};

	// Ideally 1 on a full-width core and 2 on a split one; the bound lies between.
	inline constexpr double FullWidthRatioBound = 1.5;

	// Measures the ratio: 12 independent chains of fused multiply-adds, enough to fill every
	// multiply pipe, on 512-bit and on 256-bit registers, in 8 alternating rounds after a
	// warm-up (some cores power their upper lanes up only on demand), the least time of each
	// width taken. Takes well under a millisecond. Not real-time safe (it takes time); any thread.
	SOUNDFIELDRENDERING_API FVectorWidthCalibration MeasureVectorWidth();

	// The measurement made once, when the library chose its kernel level at load; the level
	// follows its bFullWidth. Real-time safe after load; any thread.
	SOUNDFIELDRENDERING_API const FVectorWidthCalibration& GetVectorWidthCalibration();
}
