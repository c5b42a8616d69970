// The vector kernels of one instruction-set level. Every level's table is built from the same
// kernel sources (Kernel*.inl), compiled once per level with that level's target flags by
// Kernels<Level>.cpp, each inside its own namespace.
#pragma once

#include "CoreTypes.h"

namespace SoundFieldRendering
{
	// One row of the source mixer's gains (SourceMix): frame f's weights at A[f·FrameStride] and
	// B[f·FrameStride], the gains at the block's start (NumChannels floats) and then at its end.
	struct FSourceMixRow
	{
		const float* A;
		const float* B;
		int64 FrameStride;
		const float* Gains;
	};

	struct FKernelTable
	{
		// EncodeMatrixMultiply (Encoder/EncodeMix.h) for NumRows ≥ 1 and NumColumns ≥ 1.
		void (*EncodeMix)(int32 NumRows, int32 InnerCount, const float* Left, int32 NumColumns, const float* Right,
			float* Result);

		// The direct decode's loops (DirectDecode/SoundFieldDecoderDirect.cpp): adds NumFrames frames of
		// NumAmbiChannels samples, times the gain rows (NumOutputChannels rows of NumAmbiChannels),
		// into frames of NumOutputChannels samples. Per output sample: blocks of four channels at
		// 0, 4, … while a block ends at or before NumBlockChannels, each summed as
		// (g1·x1 + g3·x3) + (g0·x0 + g2·x2) in double, added in double and rounded to float; then
		// channels FirstSingleChannel to NumAmbiChannels − 1, each product and sum in single
		// precision. Does nothing when a count is ≤ 0. Output must not overlap Input or Gains.
		void (*DirectDecode)(int32 NumFrames, int32 NumOutputChannels, const float* Input, int32 NumAmbiChannels,
			const float* Gains, float* Output, int32 NumBlockChannels, int32 FirstSingleChannel);

		// The static loops to 7.1 (SevenOne/SoundFieldDecoderSevenOne.cpp): as DirectDecode with 8
		// output channels, groups of four over channels 0 to NumGroupChannels − 1 summed left to
		// right, ((g0·x0 + g1·x1) + g2·x2) + g3·x3, and, when bAddLastChannel, the last channel
		// in single precision.
		void (*AddToSevenOne)(int32 NumFrames, const float* Input, int32 NumAmbiChannels, const float* Gains,
			float* Output, int32 NumGroupChannels, bool bAddLastChannel);

		// The 7.1 decode's steady loop: overwrites NumFrames 8-channel frames, sample r of frame f
		// being row r of Gains (8 rows of 4) dotted with the first four samples of input frame f
		// (frames InputStride apart), ((g0·x0 + g1·x1) + g2·x2) + g3·x3 in double, rounded once.
		void (*SevenOneSteady)(int32 NumFrames, const float* Input, int32 InputStride, const float* Gains, float* Output);

		// The 7.1 decode's gliding loop: as SevenOneSteady over NumWrittenFrames frames, rows 0 to
		// 7 of Gains stepping after every one of NumFrames frames by Deltas (same layout):
		// g = float(double(g) + double(d)). Input and Output are not read or formed into frame
		// addresses past NumWrittenFrames.
		void (*SevenOneGliding)(int32 NumFrames, int32 NumWrittenFrames, const float* Input, int32 InputStride,
			float* Gains, const float* Deltas, float* Output);

		// First-order rotation of NumFrames 4-sample frames by Matrix (16 doubles, row after row):
		// out_r = ((m_r0·x0 + m_r1·x1) + m_r2·x2) + m_r3·x3 in double, rounded once. Out is In or
		// does not overlap it.
		void (*FoaRotate)(int32 NumFrames, const double* Matrix, const float* In, float* Out);

		// As FoaRotate with frame f rotated by Start + f·Step, the running matrix formed by adding
		// Step (element by element, in double) after each frame.
		void (*FoaRotateGliding)(int32 NumFrames, const double* Start, const double* Step, const float* In, float* Out);

		// Rotation of NumFrames frames of order Order (0 to 5) by block matrices of floats
		// (EveryOrderRotationKernel.inl): each sample its degree's products summed in ascending
		// channel in single precision, never fused; channel 0 copied. Out is In or does not
		// overlap it.
		void (*AmbisonicsRotate)(int32 NumFrames, int32 Order, const float* Columns, const float* In, float* Out);

		// As AmbisonicsRotate, frame f rotated by its own matrix Start + Fractions[f] · Delta, every
		// element's product and sum rounded, never fused (EveryOrderRotationKernel.inl).
		void (*AmbisonicsRotateGliding)(int32 NumFrames, int32 Order, const float* Start, const float* Delta,
			const float* Fractions, const float* In, float* Out);

		// The block product Out = Left · Right of degrees 0 to Order (EveryOrderRotationKernel.inl),
		// blocks column after column: each column of Out's block the rotation of Right's column by
		// Left's block, as AmbisonicsRotate rotates a frame. Out overlaps neither.
		void (*AmbisonicsMultiply)(int32 Order, const float* Left, const float* Right, float* Out);

		// The turns about z that the rotation matrices are built with (EveryOrderRotationKernel.inl):
		// Out ← X · In mixing each column's rows m and −m by per-row factors, In given also with
		// its rows in reverse; Out ← In · X mixing columns n and −n. Elementwise products and sums
		// in single precision, never fused.
		void (*AmbisonicsTurnRows)(int32 Order, const float* Cos, const float* Sin, const float* In,
			const float* InReversed, float* Out);
		void (*AmbisonicsTurnColumns)(int32 Order, const float* Cos, const float* Sin, const float* In, float* Out);

		// Cascades of NumSections (1 to 3; others do nothing) filter sections side by side
		// (FilterLanesKernel.inl): lane j of frame f is In[f·InStride + j], j < NumLanes, run
		// through the sections of column j of Coefficients ([section][B0 B1 B2 A1 A2][LaneStride])
		// with the state of column j of State ([section][S1 S2][LaneStride]), written to
		// Out[f·OutStride + j]. Out may be In (same strides); otherwise they do not overlap.
		void (*FilterLanes)(int32 NumFrames, int32 NumLanes, int32 LaneStride, int32 NumSections,
			const float* Coefficients, float* State, const float* In, int64 InStride, float* Out, int64 OutStride);

		// The source mixer's weights (SourceMixKernel.inl): Out[f·Stride + j] = In[f·Stride + j] ·
		// Factors[f] for f < NumFrames, j < NumLanes. Out may be In; otherwise they do not overlap.
		void (*FrameWeights)(int32 NumFrames, int32 NumLanes, int64 Stride, const float* In, const float* Factors,
			float* Out);

		// The source mixer's gliding sum: for each row in order, Bus[f][c] ← Bus[f][c] + (A[f]·G0[c] +
		// B[f]·G1[c]) over NumFrames frames of NumChannels, in single precision, nothing fused. Does
		// nothing when a count is ≤ 0. Bus overlaps no row's arrays.
		void (*SourceMix)(int32 NumFrames, int32 NumChannels, int32 NumRows, const FSourceMixRow* Rows, float* Bus);
	};

	namespace Kernels::Baseline
	{
		extern const FKernelTable Table;
	}
#if defined(__x86_64__)
	namespace Kernels::Avx2
	{
		extern const FKernelTable Table;
	}
	namespace Kernels::Avx512
	{
		extern const FKernelTable Table;
	}
	namespace Kernels::Avx512FullWidth
	{
		extern const FKernelTable Table;
	}
#endif
}
