// The peer of the source mixer: libspatialaudio's CAmbisonicEncoder, one per source, its
// coefficients refreshed every block as the source moves, each source's soundfield summed into
// the bus. Order 3 is the peer's highest.
#include "BenchmarkSupport.h"
#include "DirectionConventions.h"
#include "SourceMixerBenchmarks.h"

#include <AmbisonicEncoder.h>
#include <BFormat.h>

#include <memory>
#include <numbers>
#include <vector>

namespace
{
	// Source 0 is encoded straight into Sum and so starts each block's bus; the others go through
	// One and are added to it. A block of 64 sources thus takes 64 encodes and 63 additions, with
	// no separate clearing.
	void MixPeer(benchmark::State& State, SourceBench::FSourceScene& Scene)
	{
		constexpr float DegreesToRadians = std::numbers::pi_v<float> / 180.0f;
		std::vector<CAmbisonicEncoder> Encoders(Scene.NumSources);
		for (CAmbisonicEncoder& Encoder : Encoders)
		{
			Encoder.Configure(Scene.Order, true, 0);
		}
		CBFormat Sum;
		CBFormat One;
		Sum.Configure(Scene.Order, true, Scene.NumFrames);
		One.Configure(Scene.Order, true, Scene.NumFrames);
		// Counts the iterations and so sets how far the sources have turned: half a degree per
		// block, which gives each Refresh a new direction to work from.
		int64 Block = 0;
		for (auto _ : State)
		{
			for (int32 Source = 0; Source < Scene.NumSources; ++Source)
			{
				// The peer's azimuth grows counter-clockwise, in radians.
				const FCounterClockwiseDegrees Direction =
					ToCounterClockwise(FClockwiseDegrees{Scene.Azimuth(Source, Block), Scene.Elevation(Source)});
				// The third value is the distance, set by the same formula as in MixKernel and
				// MixPlain: source 10 sits at 2.0.
				Encoders[Source].SetPosition(
					{Direction.Azimuth * DegreesToRadians, Direction.Elevation * DegreesToRadians, 1.0f + 0.1f * Source});
				Encoders[Source].Refresh();
				Encoders[Source].Process(Scene.Samples[Source].data(), Scene.NumFrames, Source == 0 ? &Sum : &One);
				if (Source > 0)
				{
					Sum += One;
				}
			}
			benchmark::DoNotOptimize(&Sum);
			benchmark::ClobberMemory();
			++Block;
		}
		State.counters["sample·source·channel/s"] = benchmark::Counter(
			double(Scene.NumFrames) * Scene.NumSources * Scene.NumChannels, benchmark::Counter::kIsIterationInvariantRate);
	}

	void RegisterPeerSourceMixerBenchmarks()
	{
		for (const auto& [NumSources, NumFrames] : {std::pair{64, 512}, std::pair{256, 512}, std::pair{256, 256}})
		{
			// The lambda below shares ownership of the scene, so it outlives this loop however
			// late the benchmark runs. Order 3 gives 16 channels.
			const auto Scene = std::make_shared<SourceBench::FSourceScene>(NumSources, 3, NumFrames);
			Bench::Register(SourceBench::CaseName(NumSources, 3, NumFrames), Bench::EVariant::Peer, NumFrames,
				[Scene](benchmark::State& State) { MixPeer(State, *Scene); });
		}
	}

	const Bench::FRegistrar Registrar(&RegisterPeerSourceMixerBenchmarks);
}
