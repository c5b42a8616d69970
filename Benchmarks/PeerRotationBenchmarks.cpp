// First-order rotation at equal work with the peer, libspatialaudio, beside our
// "rotate-in-place/…" cases: the peer's processor is given the orientation and refreshed every
// block (FoaRotationInPlace builds its matrix every call), then rotates the block in place. It
// holds the four channels planar, where ours rotates interleaved frames.
#include "BenchmarkSupport.h"

#include <AmbisonicProcessor.h>
#include <BFormat.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
	void RotatePeer(benchmark::State& State, int NumFrames)
	{
		CBFormat Field;
		Field.Configure(1, true, NumFrames);
		for (int Channel = 0; Channel < 4; ++Channel)
		{
			std::vector<float> Samples = Bench::RandomSamples(NumFrames, 31 + Channel);
			Field.InsertStream(Samples.data(), Channel, NumFrames);
		}
		CAmbisonicProcessor Processor;
		Processor.Configure(1, true, NumFrames, 0);
		for (auto _ : State)
		{
			Processor.SetOrientation(Orientation(0.5f, -0.35f, 0.17f));
			Processor.Refresh();
			Processor.Process(&Field, NumFrames);
			benchmark::DoNotOptimize(&Field);
			benchmark::ClobberMemory();
		}
	}

	void RegisterPeerRotationBenchmarks()
	{
		for (int NumFrames : Bench::BlockSizes)
		{
			Bench::Register("rotate-in-place/block" + std::to_string(NumFrames), Bench::EVariant::Peer, NumFrames,
				[NumFrames](benchmark::State& State) { RotatePeer(State, NumFrames); });
		}
	}

	const Bench::FRegistrar Registrar(&RegisterPeerRotationBenchmarks);
}
