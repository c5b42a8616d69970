// What the benchmarks share: the block sizes, counters in the users' units (frames per second
// and streams per core at 48 kHz) and names that put each path's kernel, its plain reference
// and the peer side by side in the summary table.
#pragma once

#include "RandomSamples.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Bench
{
	inline constexpr int BlockSizes[] = {64, 256, 1024};
	inline constexpr double StreamRate = 48000.0;

	// The variants of one case: the module's kernel, the plain reference loop of the same path
	// (from the test tree) and the peer library doing equal work.
	enum class EVariant
	{
		Kernel,
		Plain,
		Peer,
	};

	inline const char* VariantName(EVariant Variant)
	{
		switch (Variant)
		{
		case EVariant::Kernel:
			return "kernel";
		case EVariant::Plain:
			return "plain";
		case EVariant::Peer:
			return "peer";
		}
		return "?";
	}

	// Registers one variant of a case as "<Case>/<variant>"; Body runs the iterations, one
	// block of NumFrames each. The summary table groups the variants of a case.
	inline void Register(const std::string& Case, EVariant Variant, int NumFrames,
		std::function<void(benchmark::State&)> Body)
	{
		benchmark::RegisterBenchmark((Case + "/" + VariantName(Variant)).c_str(),
			[NumFrames, Body = std::move(Body)](benchmark::State& State)
			{
				Body(State);
				State.counters["frames/s"] = benchmark::Counter(NumFrames, benchmark::Counter::kIsIterationInvariantRate);
				State.counters["streams"] =
					benchmark::Counter(NumFrames / StreamRate, benchmark::Counter::kIsIterationInvariantRate);
			});
	}

	// Runs a file's registration function before main, as the BENCHMARK macro does.
	struct FRegistrar
	{
		explicit FRegistrar(void (*RegisterAll)()) { RegisterAll(); }
	};

	// Samples in [−1, 1] from a fixed seed, as the tests draw them.
	using TestSupport::RandomSamples;
}
