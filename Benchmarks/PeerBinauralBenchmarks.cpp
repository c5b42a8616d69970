// libspatialaudio's binauralizer with the same SOFA file at 48 kHz, orders 1 and 3 (above 3 it
// renders as order 3), blocks of 64, 256 and 1024 frames: the peer of binaural/order*/block*.
#include "BenchmarkSupport.h"
#include "HrtfSet.h"

#include <AmbisonicBinauralizer.h>
#include <BFormat.h>

namespace
{
	// Only Process is timed: configuring, filling the field and allocating the ear buffers all
	// come before the loop. The input is inserted once, so the loop includes no copying of samples
	// into the field.
	void RenderPeer(benchmark::State& State, int Order, int NumFrames)
	{
		CAmbisonicBinauralizer Binauralizer;
		unsigned TailFrames = 0;
		CBFormat Field;
		// The || stops at the first refusal, so Field is configured only after the binauralizer
		// has accepted the order, block size and SOFA file. Either refusal skips the case instead
		// of timing an unconfigured renderer.
		if (!Binauralizer.Configure(Order, true, 48000, NumFrames, TailFrames, DefaultSofaPath)
			|| !Field.Configure(Order, true, NumFrames))
		{
			State.SkipWithError("libspatialaudio refuses the configuration");
			return;
		}
		std::vector<float> Samples = Bench::RandomSamples(NumFrames, 4);
		for (unsigned Channel = 0; Channel < Field.GetChannelCount(); ++Channel)
		{
			Field.InsertStream(Samples.data(), Channel, NumFrames);
		}
		std::vector<float> Ears[2] = {std::vector<float>(NumFrames), std::vector<float>(NumFrames)};
		float* EarPointers[2] = {Ears[0].data(), Ears[1].data()};
		for (auto _ : State)
		{
			Binauralizer.Process(&Field, EarPointers);
			benchmark::DoNotOptimize(Ears[0].data());
			benchmark::ClobberMemory();
		}
		// Configure fills TailFrames through a reference, so the filter length is reported beside
		// the timing.
		State.counters["taps"] = TailFrames;
	}

	void RegisterPeerBinauralBenchmarks()
	{
		for (const int Order : {1, 3})
		{
			for (const int NumFrames : Bench::BlockSizes)
			{
				Bench::Register("binaural/order" + std::to_string(Order) + "/block" + std::to_string(NumFrames),
					Bench::EVariant::Peer, NumFrames,
					[Order, NumFrames](benchmark::State& State) { RenderPeer(State, Order, NumFrames); });
			}
		}
	}

	const Bench::FRegistrar Registrar(&RegisterPeerBinauralBenchmarks);
}
