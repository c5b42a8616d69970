// The encoder: mono, stereo, 5.1, 7.1 and 7.1.4 inputs to orders 1, 3 and 5, each beside the
// same call with the plain mix loop. "encode/…" is the whole call (gains, then the mix);
// "encode-mix/…" is the mix alone on the gains of a 7.1 input.
#include "AmbisonicsFormat.h"
#include "BenchmarkLayouts.h"
#include "BenchmarkSupport.h"
#include "EncodeRuns.h"
#include "PlainReferences.h"
#include "SoundFieldEncoder.h"

#include "Encoder/EncodeMix.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
	// One block of a layout at an order, and what the encoder needs to encode it.
	struct FEncodeCase
	{
		FEncodeCase(const Bench::FBenchmarkLayout& InLayout, int Order, int InNumFrames) : NumFrames(InNumFrames)
		{
			Layout.Append(InLayout.Speakers.data(), static_cast<int32>(InLayout.Speakers.size()));
			const std::vector<float> Samples = Bench::RandomSamples(Layout.Num() * NumFrames, 7);
			Input.Append(Samples.data(), static_cast<int32>(Samples.size()));
			Positions.NumChannels = Layout.Num();
			Positions.ChannelPositions = &Layout;
			Positions.Rotation = {0.1, -0.2, 0.3, 0.9};
			Settings.Order = Order;
			NumAmbiChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		}

		TArray<FSpeakerPositionInfo> Layout;
		AlignedFloatBuffer Input;
		FSoundfieldSpeakerPositionalData Positions;
		FAmbisonicsSoundfieldSettings Settings;
		int NumFrames;
		int NumAmbiChannels;
	};

	// The mix alone, on the gains the encoder built for the case.
	void MixOnly(benchmark::State& State, const FEncodeCase& Case, bool bKernel)
	{
		FSoundFieldEncoder Encoder;
		FAmbisonicsSoundfieldBuffer Packet;
		Encoder.EncodeAudioDirectlyFromOutputPositions(Case.Input, Case.Positions, Case.Settings, Packet);
		const float* Gains = Encoder.EncodingGains.GetData();
		std::vector<float> Output(static_cast<size_t>(Case.NumFrames) * Case.NumAmbiChannels);
		for (auto _ : State)
		{
			if (bKernel)
			{
				SoundFieldRendering::EncodeMatrixMultiply(Case.NumFrames, Case.Layout.Num(), Case.Input.GetData(),
					Case.NumAmbiChannels, Gains, Output.data());
			}
			else
			{
				Bench::Plain::EncodeMix(Case.NumFrames, Case.Layout.Num(), Case.Input.GetData(), Case.NumAmbiChannels,
					Gains, Output.data());
			}
			benchmark::DoNotOptimize(Output.data());
			benchmark::ClobberMemory();
		}
	}

	void RegisterEncoderBenchmarks()
	{
		using Bench::EVariant;
		for (const Bench::FBenchmarkLayout& Layout : Bench::NamedLayouts())
		{
			for (int Order : {1, 3, 5})
			{
				for (int NumFrames : Bench::BlockSizes)
				{
					const auto Case = std::make_shared<FEncodeCase>(Layout, Order, NumFrames);
					const std::string Name = std::string("encode/") + Layout.Name + "/order" + std::to_string(Order)
						+ "/block" + std::to_string(NumFrames);
					Bench::Register(Name, EVariant::Kernel, NumFrames, [Case](benchmark::State& State) {
						Bench::EncodeWithKernel(State, Case->Input, Case->Positions, Case->Settings);
					});
					Bench::Register(Name, EVariant::Plain, NumFrames, [Case](benchmark::State& State) {
						Bench::EncodeWithPlainMix(State, Case->Input, Case->Positions, Case->Settings);
					});
				}
			}
		}
		for (int Order : {1, 3, 5})
		{
			for (int NumFrames : Bench::BlockSizes)
			{
				const auto Case = std::make_shared<FEncodeCase>(Bench::NamedLayouts()[3], Order, NumFrames);
				const std::string Name = "encode-mix/7.1/order" + std::to_string(Order) + "/block" + std::to_string(NumFrames);
				Bench::Register(Name, EVariant::Kernel, NumFrames, [Case](benchmark::State& State) { MixOnly(State, *Case, true); });
				Bench::Register(Name, EVariant::Plain, NumFrames, [Case](benchmark::State& State) { MixOnly(State, *Case, false); });
			}
		}
	}

	const Bench::FRegistrar Registrar(&RegisterEncoderBenchmarks);
}
