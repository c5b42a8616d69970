// The encoder's whole call timed on a block, and the same gain stage followed by the plain mix
// loop, for the encoder's benchmarks and the peer's.
#pragma once

#include "BenchmarkSupport.h"
#include "SoundFieldEncoder.h"

namespace Bench
{
	void EncodeWithKernel(benchmark::State& State, const AlignedFloatBuffer& Input,
		const FSoundfieldSpeakerPositionalData& Positions, const FAmbisonicsSoundfieldSettings& Settings);

	// An encode of no frames builds the whole gain matrix; then the plain loop mixes the block.
	void EncodeWithPlainMix(benchmark::State& State, const AlignedFloatBuffer& Input,
		const FSoundfieldSpeakerPositionalData& Positions, const FAmbisonicsSoundfieldSettings& Settings);
}
