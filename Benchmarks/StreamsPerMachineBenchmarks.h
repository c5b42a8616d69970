// The streams-per-machine benchmarks (StreamsPerMachineBenchmarks.cpp): registered on request
// only, since they must run on every core while the others run pinned to one.
#pragma once

namespace Bench
{
	// Every such benchmark's name starts with this.
	inline constexpr const char* StreamsPerMachinePrefix = "streams-per-machine/";

	// Registers N decode streams on N threads for N from 1 to the core count.
	void RegisterStreamsPerMachine();
}
