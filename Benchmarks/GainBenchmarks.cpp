// The gain computation at orders 1, 3 and 5, one direction per block (what each encoded input
// or decoded speaker costs a block), beside the plain per-channel formulas.
#include "AmbisonicsFormat.h"
#include "BenchmarkSupport.h"
#include "PlainReferences.h"
#include "SphericalHarmonicCalculator.h"

#include <string>

namespace
{
	template <typename FComputeGains>
	void ComputeGains(benchmark::State& State, int Order, FComputeGains Compute)
	{
		float Gains[SoundFieldRendering::MaxAmbisonicChannels];
		float Azimuth = -2.0f;
		const float Elevation = -1.2f;
		for (auto _ : State)
		{
			Compute(Order, Azimuth, Elevation, Gains);
			benchmark::DoNotOptimize(Gains);
			benchmark::ClobberMemory();
			Azimuth = Azimuth > 2.0f ? -2.0f : Azimuth + 0.001f; // directions move from block to block
		}
	}

	void RegisterGainBenchmarks()
	{
		using Bench::EVariant;
		for (int Order : {1, 3, 5})
		{
			for (int NumFrames : Bench::BlockSizes)
			{
				const std::string Name = "gains/order" + std::to_string(Order) + "/block" + std::to_string(NumFrames);
				Bench::Register(Name, EVariant::Kernel, NumFrames, [Order](benchmark::State& State)
					{ ComputeGains(State, Order, &FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains); });
				Bench::Register(Name, EVariant::Plain, NumFrames, [Order](benchmark::State& State)
					{ ComputeGains(State, Order, &Bench::Plain::SoundfieldChannelGains); });
			}
		}
	}

	const Bench::FRegistrar Registrar(&RegisterGainBenchmarks);
}
