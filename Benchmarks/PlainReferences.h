// The plain references, compiled once in a file of their own (PlainReferences.cpp): every
// benchmark then runs the same compiled plain loop, with no constant of its caller folded in, as
// the module's own plain loops were compiled before the kernels replaced them.
//  - The encoder's mix and the gains are the test tree's references (Tests/Support/Reference/).
//  - The decode, 7.1, rotation and packet paths are the module's own loops as they stood before
//    their kernels: the arithmetic of the test tree's references, with the output channel loop
//    innermost and no allocation per call (the references go one output sample at a time, or
//    return new vectors). Each benchmark checks once, before it times anything, that the plain
//    loop and the kernel give the same bits.
#pragma once

#include "Containers/Array.h"
#include "CoreTypes.h"
#include "Math/Matrix.h"

class FArchive;

namespace Bench::Plain
{
	void EncodeMix(int NumFrames, int NumInputChannels, const float* Input, int NumAmbiChannels, const float* Gains,
		float* Output);

	void SoundfieldChannelGains(int Order, float Azimuth, float Elevation, float* OutGains);

	// The direct decode's loop: adds NumFrames frames times the gain rows into the output, blocks
	// of four (pairs in double, rounded after each block) up to NumBlockChannels, then the
	// channels from FirstSingleChannel in single precision.
	void DirectDecodeFrames(int32 NumFrames, int32 NumOutputChannels, const float* InputAudio, int32 NumAmbiChannels,
		const float* SpeakerGains, float* OutputAudio, int32 NumBlockChannels, int32 FirstSingleChannel);

	// The 7.1 decode's steady loop: overwrites 8-channel frames with the rows of Gains (8 × 4)
	// dotted with each input frame's first four samples, left to right in double.
	void SevenOneSteady(int32 NumWrittenFrames, const float* Input, int32 InputStride, const float* Gains, float* Output);

	// Its gliding loop: the same, rows 0 to 7 stepping by Deltas after every one of NumFrames
	// frames, in double rounded to float.
	void SevenOneGliding(int32 NumFrames, int32 NumWrittenFrames, const float* Input, int32 InputStride, float* Gains,
		const float* Deltas, float* Output);

	// First-order rotation of 4-sample frames by one matrix (Out may be In), and gliding from
	// Start by repeated addition of Step.
	void FoaRotate(int32 NumFrames, const Vy::Math::TMatrix<double>& Matrix, const float* In, float* Out);
	void FoaRotateGliding(int32 NumFrames, const Vy::Math::TMatrix<double>& Start, const Vy::Math::TMatrix<double>& Step,
		const float* In, float* Out);

	// An array of floats saved or loaded one value at a time through the archive: the array's
	// archive form as it was before its bulk transfer.
	void SerializeFloatsOneByOne(FArchive& Ar, TArray<float, TAlignedHeapAllocator<16>>& Array);

	// Rotation of NumFrames frames of order Order by the block matrices of floats in Columns
	// (each degree's block column after column), frame by frame: each sample its degree's
	// products summed from the degree's first channel up in single precision; channel 0 copied.
	// Out must not overlap In.
	void AmbisonicsRotate(int32 NumFrames, int32 Order, const float* Columns, const float* In, float* Out);

	// As AmbisonicsRotate, frame f by its own columns Start + Fractions[f] · Delta (each element's
	// product and sum rounded).
	void AmbisonicsRotateGliding(int32 NumFrames, int32 Order, const float* Start, const float* Delta,
		const float* Fractions, const float* In, float* Out);
}
