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

#include "CoreTypes.h"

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
}
