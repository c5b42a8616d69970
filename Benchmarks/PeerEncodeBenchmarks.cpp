// Encoding at equal work with the peer, libspatialaudio: 8 point sources mixed into one
// soundfield of order 1, 2 or 3 (the peer's highest). Ours takes the 8 sources as the channels
// of one interleaved block, each at its own direction; the peer encodes each source's own
// buffer and sums the soundfields. Both work out the sources' gains every block, as a game's
// moving sources need.
#include "AmbisonicsFormat.h"
#include "BenchmarkSupport.h"
#include "DirectionConventions.h"
#include "EncodeRuns.h"
#include "SoundFieldEncoder.h"

#include <AmbisonicEncoder.h>
#include <BFormat.h>

#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{
	constexpr int NumSources = 8;

	constexpr FClockwiseDegrees Sources[NumSources] = {
		{10, 0}, {60, 20}, {120, -10}, {170, 40}, {200, 5}, {250, -30}, {300, 60}, {340, 15}};

	struct FSourceBlock
	{
		FSourceBlock(int Order, int InNumFrames) : NumFrames(InNumFrames), NumAmbiChannels(SoundFieldRendering::NumChannelsOfOrder(Order))
		{
			for (int Source = 0; Source < NumSources; ++Source)
			{
				// Channel ids without a special meaning, so every source is encoded.
				Layout.Add({Source < 2 ? Source : Source + 2, Sources[Source].Azimuth, Sources[Source].Elevation, 1.0f});
			}
			const std::vector<float> Samples = Bench::RandomSamples(NumSources * NumFrames, 11);
			Interleaved.Append(Samples.data(), static_cast<int32>(Samples.size()));
			Planar.assign(NumSources, std::vector<float>(NumFrames));
			for (int Frame = 0; Frame < NumFrames; ++Frame)
			{
				for (int Source = 0; Source < NumSources; ++Source)
				{
					Planar[Source][Frame] = Samples[Frame * NumSources + Source];
				}
			}
			Positions.NumChannels = NumSources;
			Positions.ChannelPositions = &Layout;
			Settings.Order = Order;
		}

		TArray<FSpeakerPositionInfo> Layout;
		AlignedFloatBuffer Interleaved;
		std::vector<std::vector<float>> Planar;
		FSoundfieldSpeakerPositionalData Positions;
		FAmbisonicsSoundfieldSettings Settings;
		int NumFrames;
		int NumAmbiChannels;
	};

	void EncodePeer(benchmark::State& State, FSourceBlock& Block, int Order)
	{
		constexpr float DegreesToRadians = std::numbers::pi_v<float> / 180.0f;
		std::vector<CAmbisonicEncoder> Encoders(NumSources);
		for (CAmbisonicEncoder& Encoder : Encoders)
		{
			Encoder.Configure(Order, true, 0);
		}
		CBFormat Sum;
		CBFormat One;
		Sum.Configure(Order, true, Block.NumFrames);
		One.Configure(Order, true, Block.NumFrames);
		for (auto _ : State)
		{
			for (int Source = 0; Source < NumSources; ++Source)
			{
				// Azimuth counter-clockwise in the peer's convention; the cost is the same.
				const FCounterClockwiseDegrees Direction = ToCounterClockwise(Sources[Source]);
				Encoders[Source].SetPosition({Direction.Azimuth * DegreesToRadians, Direction.Elevation * DegreesToRadians, 1.0f});
				Encoders[Source].Refresh();
				Encoders[Source].Process(Block.Planar[Source].data(), Block.NumFrames, Source == 0 ? &Sum : &One);
				if (Source > 0)
				{
					Sum += One;
				}
			}
			benchmark::DoNotOptimize(&Sum);
			benchmark::ClobberMemory();
		}
	}

	void RegisterPeerEncodeBenchmarks()
	{
		using Bench::EVariant;
		for (int Order : {1, 2, 3})
		{
			for (int NumFrames : Bench::BlockSizes)
			{
				const auto Block = std::make_shared<FSourceBlock>(Order, NumFrames);
				const std::string Name = "encode-8-sources/order" + std::to_string(Order) + "/block" + std::to_string(NumFrames);
				Bench::Register(Name, EVariant::Kernel, NumFrames, [Block](benchmark::State& State) {
					Bench::EncodeWithKernel(State, Block->Interleaved, Block->Positions, Block->Settings);
				});
				Bench::Register(Name, EVariant::Plain, NumFrames, [Block](benchmark::State& State) {
					Bench::EncodeWithPlainMix(State, Block->Interleaved, Block->Positions, Block->Settings);
				});
				Bench::Register(Name, EVariant::Peer, NumFrames,
					[Block, Order](benchmark::State& State) { EncodePeer(State, *Block, Order); });
			}
		}
	}

	const Bench::FRegistrar Registrar(&RegisterPeerEncodeBenchmarks);
}
