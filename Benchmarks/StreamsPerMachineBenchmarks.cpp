// Streams per machine: N independent direct-decode streams on N threads, N from 1 to the
// number of cores. Each thread has a decoder, a packet and an output of its own, as separate
// streams of a game's mixer have; nothing is shared and no lock is taken. The figure is the
// 48 kHz streams the whole machine carries (frames decoded per second of wall time, summed over
// the threads), beside N times what one thread alone carries, which shows how the per-core
// figure scales. Registered only with --streams_per_machine, and run unpinned (scripts/bench.sh).
#include "StreamsPerMachineBenchmarks.h"

#include "BenchmarkLayouts.h"
#include "BenchmarkSupport.h"
#include "SoundFieldDecoder.h"

#include <string>
#include <thread>
#include <vector>

namespace
{
	struct FStreamCase
	{
		int Order;
		int RingIndex; // in Bench::SpeakerRings()
		int NumFrames;
	};

	constexpr FStreamCase StreamCases[] = {
		{3, 2, 256}, // order 3 to 8 speakers
		{5, 3, 1024}, // order 5 to 12 speakers
	};

	// One stream: decodes its own block into its own output every iteration.
	void DecodeStream(benchmark::State& State, const FStreamCase& Case)
	{
		const Bench::FSpeakerRing& Ring = Bench::SpeakerRings()[Case.RingIndex];
		const int NumAmbiChannels = (Case.Order + 1) * (Case.Order + 1);
		const int NumOutputs = static_cast<int>(Ring.Speakers.size());
		TArray<FSpeakerPositionInfo> Layout;
		Layout.Append(Ring.Speakers.data(), NumOutputs);
		FSoundfieldSpeakerPositionalData Positions;
		Positions.NumChannels = NumOutputs;
		Positions.ChannelPositions = &Layout;
		Positions.Rotation = {0.1, -0.2, 0.3, 0.9};
		const std::vector<float> Samples =
			Bench::RandomSamples(size_t(Case.NumFrames) * NumAmbiChannels, 13 + static_cast<unsigned>(State.thread_index()));
		FAmbisonicsSoundfieldBuffer Packet;
		Packet.NumChannels = NumAmbiChannels;
		Packet.AudioBuffer.Append(Samples.data(), static_cast<int32>(Samples.size()));
		FSoundFieldDecoder Decoder;
		AlignedFloatBuffer Output;
		Output.AddZeroed(Case.NumFrames * NumOutputs);
		for (auto _ : State)
		{
			Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Packet, Positions, Output);
			benchmark::DoNotOptimize(Output.GetData());
			benchmark::ClobberMemory();
		}
		// Frames of every thread over wall time (the counter is summed over the threads, the
		// iterations too, hence the average): the machine's streams.
		State.counters["streams"] =
			benchmark::Counter(Case.NumFrames / Bench::StreamRate,
				benchmark::Counter::Flags(benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kAvgThreads));
	}
}

namespace Bench
{
	void RegisterStreamsPerMachine()
	{
		const int NumCores = static_cast<int>(std::thread::hardware_concurrency());
		for (const FStreamCase& Case : StreamCases)
		{
			const FSpeakerRing& Ring = SpeakerRings()[Case.RingIndex];
			const std::string Name = StreamsPerMachinePrefix + DecodeCaseName(Case.Order, Ring, Case.NumFrames);
			benchmark::RegisterBenchmark(Name.c_str(), [Case](benchmark::State& State) { DecodeStream(State, Case); })
				->DenseThreadRange(1, NumCores > 0 ? NumCores : 1)
				->UseRealTime();
		}
	}
}
