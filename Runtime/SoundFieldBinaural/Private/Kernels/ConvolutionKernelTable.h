// The convolver's transforms and sums (ConvolutionKernel.inl), compiled once per instruction-set
// level (ConvolutionKernels<Level>.cpp) and run at the module's kernel level, so that one switch
// (the module's choice at load, SetKernelLevelForTesting, the benchmarks' --kernel_level) sets
// both. Every level gives the same bits: the vectors hold independent lanes, every product and
// sum is rounded on its own (nothing is fused) and in the same order.
//
// Lane data: ConvolutionLanes channels side by side, element e of a sequence at
// e × ConvolutionLanes floats, the lanes of channels past the last one zero. Transforms of
// Size = 2P points, P a power of two from 8 to 8192; Cos and Sin hold cos(2πj/Size) and
// sin(2πj/Size) for j = 0 to Size/2 (MakeTwiddleTable, TwiddleTable.h).
#pragma once

#include "SoundFieldBinauralApi.h"

inline constexpr int32 ConvolutionLanes = 16;

struct FConvolutionKernelTable
{
	// The real DFT of each lane, X[k] = Σ x[n]·exp(−2πikn/Size) for k = 0 to Size/2, from Time
	// (Size elements) into Re and Im (Size/2 + 1 elements each): a complex FFT of Size/2 points
	// of z[n] = x[2n] + i·x[2n+1] (radix-2 Stockham passes), then X[k] = ½·((Z[k] + Z̄[M−k]) −
	// i·w^k·(Z[k] − Z̄[M−k])). Work holds 4 × Size/2 elements.
	void (*ForwardLanes)(int32 Size, const float* Cos, const float* Sin, const float* Time, float* Re, float* Im,
		float* Work);

	// Per lane and bin, Acc = Σ over partitions p = 0 … NumPartitions − 1 of X(slot) × H(p), complex,
	// summed in that order from zero, each product's parts (xr·hr − xi·hi, xr·hi + xi·hr) rounded
	// apart; slot = (Newest − p) mod NumPartitions. X and H hold NumPartitions blocks of NumBins
	// elements (re and im apart) SlotStride floats apart; with HRightRe non-null a second sum
	// into AccRight. Overwrites Acc.
	void (*MultiplyAccumulateLanes)(int32 NumBins, int32 NumPartitions, int32 Newest, int64 SlotStride,
		const float* XRe, const float* XIm, const float* HLeftRe, const float* HLeftIm, const float* HRightRe,
		const float* HRightIm, float* AccLeftRe, float* AccLeftIm, float* AccRightRe, float* AccRightIm);

	// Per bin, Sum += the lanes of Acc added in lane order; with Signed non-null also
	// Signed += the lanes times Signs (±1 or 0 each) added in lane order. Re and im alike.
	void (*SumLanes)(int32 NumBins, const float* AccRe, const float* AccIm, const float* Signs, float* SumRe,
		float* SumIm, float* SignedRe, float* SignedIm);

	// The two real signals whose spectra are L and R (Size/2 + 1 bins each), unscaled
	// (Size times the inverse DFT): one complex inverse FFT of Size points of L + i·R extended
	// to the full circle by symmetry, l and r its real and imaginary parts. Writes samples
	// Size/2 to Size − 1 (the part overlap-save keeps) into Left and Right. Work: 6 × Size floats.
	void (*InverseStereo)(int32 Size, const float* Cos, const float* Sin, const float* LRe, const float* LIm,
		const float* RRe, const float* RIm, float* Left, float* Right, float* Work);
};

namespace ConvolutionKernels::Baseline
{
	extern const FConvolutionKernelTable Table;
}
#if defined(__x86_64__)
namespace ConvolutionKernels::Avx2
{
	extern const FConvolutionKernelTable Table;
}
namespace ConvolutionKernels::Avx512
{
	extern const FConvolutionKernelTable Table;
}
#endif

// The table of the module's current kernel level. Real-time safe (one atomic load); any thread.
// Exported for the kernel tests.
SOUNDFIELDBINAURAL_API const FConvolutionKernelTable& GetConvolutionKernels();
