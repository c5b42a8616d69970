// The encoder: mono, stereo, 5.1, 7.1 and 7.1.4 inputs to orders 1, 3 and 5, each beside the
// same call with the plain mix loop. "encode/…" is the whole call (gains, then the mix);
// "encode-mix/…" is the mix alone on the gains of a 7.1 input.
#include "BenchmarkSupport.h"
#include "PlainReferences.h"
#include "SoundFieldEncoder.h"

#include "Encoder/EncodeMix.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
	struct FInputLayout
	{
		const char* Name;
		std::vector<FSpeakerPositionInfo> Speakers;
	};

	// Channel ids, azimuths clockwise from ahead and elevations in degrees. The low-frequency
	// channel and, beside other channels, the centre carry no direction and leave zero rows.
	const FInputLayout Layouts[] = {
		{"mono", {{2, 0, 0, 1}}},
		{"stereo", {{0, 330, 0, 1}, {1, 30, 0, 1}}},
		{"5.1", {{0, 330, 0, 1}, {1, 30, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}, {9, 250, 0, 1}, {10, 110, 0, 1}}},
		{"7.1", {{0, 330, 0, 1}, {1, 30, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}, {4, 210, 0, 1}, {5, 150, 0, 1},
					{9, 250, 0, 1}, {10, 110, 0, 1}}},
		{"7.1.4", {{0, 330, 0, 1}, {1, 30, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}, {4, 210, 0, 1}, {5, 150, 0, 1},
					  {9, 250, 0, 1}, {10, 110, 0, 1}, {12, 315, 45, 1}, {14, 45, 45, 1}, {15, 225, 45, 1},
					  {17, 135, 45, 1}}},
	};

	// One block of a layout at an order, and what the encoder needs to encode it.
	struct FEncodeCase
	{
		FEncodeCase(const FInputLayout& InLayout, int Order, int InNumFrames) : NumFrames(InNumFrames)
		{
			Layout.Append(InLayout.Speakers.data(), static_cast<int32>(InLayout.Speakers.size()));
			const std::vector<float> Samples = Bench::RandomSamples(Layout.Num() * NumFrames, 7);
			Input.Append(Samples.data(), static_cast<int32>(Samples.size()));
			Positions.NumChannels = Layout.Num();
			Positions.ChannelPositions = &Layout;
			Positions.Rotation = {0.1, -0.2, 0.3, 0.9};
			Settings.Order = Order;
			NumAmbiChannels = (Order + 1) * (Order + 1);
		}

		TArray<FSpeakerPositionInfo> Layout;
		AlignedFloatBuffer Input;
		FSoundfieldSpeakerPositionalData Positions;
		FAmbisonicsSoundfieldSettings Settings;
		int NumFrames;
		int NumAmbiChannels;
	};

	void EncodeKernel(benchmark::State& State, const FEncodeCase& Case)
	{
		FSoundFieldEncoder Encoder;
		FAmbisonicsSoundfieldBuffer Packet;
		for (auto _ : State)
		{
			Encoder.EncodeAudioDirectlyFromOutputPositions(Case.Input, Case.Positions, Case.Settings, Packet);
			benchmark::DoNotOptimize(Packet.AudioBuffer.GetData());
			benchmark::ClobberMemory();
		}
	}

	// The same gain stage (an encode of no frames builds the whole gain matrix), then the plain loop.
	void EncodePlain(benchmark::State& State, const FEncodeCase& Case)
	{
		FSoundFieldEncoder Encoder;
		FAmbisonicsSoundfieldBuffer GainsOnly;
		const AlignedFloatBuffer NoFrames;
		std::vector<float> Output(static_cast<size_t>(Case.NumFrames) * Case.NumAmbiChannels);
		for (auto _ : State)
		{
			Encoder.EncodeAudioDirectlyFromOutputPositions(NoFrames, Case.Positions, Case.Settings, GainsOnly);
			Bench::Plain::EncodeMix(Case.NumFrames, Case.Layout.Num(), Case.Input.GetData(), Case.NumAmbiChannels,
				Encoder.EncodingGains.GetData(), Output.data());
			benchmark::DoNotOptimize(Output.data());
			benchmark::ClobberMemory();
		}
	}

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
		for (const FInputLayout& Layout : Layouts)
		{
			for (int Order : {1, 3, 5})
			{
				for (int NumFrames : Bench::BlockSizes)
				{
					const auto Case = std::make_shared<FEncodeCase>(Layout, Order, NumFrames);
					const std::string Name = std::string("encode/") + Layout.Name + "/order" + std::to_string(Order)
						+ "/block" + std::to_string(NumFrames);
					Bench::Register(Name, EVariant::Kernel, NumFrames, [Case](benchmark::State& State) { EncodeKernel(State, *Case); });
					Bench::Register(Name, EVariant::Plain, NumFrames, [Case](benchmark::State& State) { EncodePlain(State, *Case); });
				}
			}
		}
		for (int Order : {1, 3, 5})
		{
			for (int NumFrames : Bench::BlockSizes)
			{
				const auto Case = std::make_shared<FEncodeCase>(Layouts[3], Order, NumFrames);
				const std::string Name = "encode-mix/7.1/order" + std::to_string(Order) + "/block" + std::to_string(NumFrames);
				Bench::Register(Name, EVariant::Kernel, NumFrames, [Case](benchmark::State& State) { MixOnly(State, *Case, true); });
				Bench::Register(Name, EVariant::Plain, NumFrames, [Case](benchmark::State& State) { MixOnly(State, *Case, false); });
			}
		}
	}

	const Bench::FRegistrar Registrar(&RegisterEncoderBenchmarks);
}
