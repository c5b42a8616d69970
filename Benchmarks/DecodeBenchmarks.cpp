// The direct decode: orders 1 to 5 to 2, 6, 8 and 12 speakers. "decode/…" is the whole call
// (one gain row per speaker for the orientation, then the block added into the output), beside
// the same gain stage followed by the plain loop; "decode-loop/…" is the loop alone, on the
// gains of such a call.
#include "AmbisonicsFormat.h"
#include "BenchmarkLayouts.h"
#include "BenchmarkSupport.h"
#include "PlainReferences.h"
#include "SoundFieldDecoder.h"

#include "Kernels/KernelLevel.h"
#include "Kernels/KernelTable.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
	// One block of an order decoded to a ring, and what the decode needs.
	struct FDecodeCase
	{
		FDecodeCase(int Order, const Bench::FSpeakerRing& Ring, int InNumFrames)
			: NumFrames(InNumFrames), NumAmbiChannels(SoundFieldRendering::NumChannelsOfOrder(Order)), NumOutputs(static_cast<int>(Ring.Speakers.size()))
		{
			Layout.Append(Ring.Speakers.data(), NumOutputs);
			Positions.NumChannels = NumOutputs;
			Positions.ChannelPositions = &Layout;
			Positions.Rotation = {0.1, -0.2, 0.3, 0.9};
			const std::vector<float> Samples = Bench::RandomSamples(size_t(NumFrames) * NumAmbiChannels, 13);
			Packet.NumChannels = NumAmbiChannels;
			Packet.AudioBuffer.Append(Samples.data(), static_cast<int32>(Samples.size()));
			// Fewer samples than channels: no frame, so a decode of it builds the gains only.
			GainsOnly.NumChannels = NumAmbiChannels;
			GainsOnly.AudioBuffer.Add(0.0f);
			const bool bEven = NumAmbiChannels % 4 == 1;
			NumBlockChannels = bEven ? NumAmbiChannels - 1 : NumAmbiChannels;

			// The kernel and the plain loop must agree before either is timed.
			AlignedFloatBuffer Kernel;
			Kernel.AddZeroed(NumFrames * NumOutputs);
			FSoundFieldDecoder Decoder;
			Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Packet, Positions, Kernel);
			std::vector<float> Plain(size_t(NumFrames) * NumOutputs, 0.0f);
			Bench::Plain::DirectDecodeFrames(NumFrames, NumOutputs, Packet.AudioBuffer.GetData(), NumAmbiChannels,
				Decoder.CurrentSpeakerGains.GetData(), Plain.data(), NumBlockChannels, NumBlockChannels);
			bSameBits = std::memcmp(Kernel.GetData(), Plain.data(), Plain.size() * sizeof(float)) == 0;
			Gains.Append(Decoder.CurrentSpeakerGains.GetData(), Decoder.CurrentSpeakerGains.Num());
		}

		TArray<FSpeakerPositionInfo> Layout;
		FSoundfieldSpeakerPositionalData Positions;
		FAmbisonicsSoundfieldBuffer Packet;
		FAmbisonicsSoundfieldBuffer GainsOnly;
		AlignedFloatBuffer Gains; // the gains of the decode call
		int NumFrames;
		int NumAmbiChannels;
		int NumOutputs;
		int NumBlockChannels; // blocks up to here; the even orders' last channel after them
		bool bSameBits = false;
	};

	bool SkipIfDifferent(benchmark::State& State, const FDecodeCase& Case)
	{
		if (!Case.bSameBits)
		{
			State.SkipWithError("the kernel and the plain loop give different bits");
		}
		return !Case.bSameBits;
	}

	void DecodeKernel(benchmark::State& State, const FDecodeCase& Case)
	{
		if (SkipIfDifferent(State, Case))
		{
			return;
		}
		FSoundFieldDecoder Decoder;
		AlignedFloatBuffer Output;
		Output.AddZeroed(Case.NumFrames * Case.NumOutputs);
		for (auto _ : State)
		{
			Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Case.Packet, Case.Positions, Output);
			benchmark::DoNotOptimize(Output.GetData());
			benchmark::ClobberMemory();
		}
	}

	// The same gain stage (a decode of no frames builds the whole gain matrix), then the plain loop.
	void DecodePlain(benchmark::State& State, const FDecodeCase& Case)
	{
		if (SkipIfDifferent(State, Case))
		{
			return;
		}
		FSoundFieldDecoder Decoder;
		AlignedFloatBuffer NoFrames;
		std::vector<float> Output(size_t(Case.NumFrames) * Case.NumOutputs, 0.0f);
		for (auto _ : State)
		{
			Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Case.GainsOnly, Case.Positions, NoFrames);
			Bench::Plain::DirectDecodeFrames(Case.NumFrames, Case.NumOutputs, Case.Packet.AudioBuffer.GetData(),
				Case.NumAmbiChannels, Decoder.CurrentSpeakerGains.GetData(), Output.data(), Case.NumBlockChannels,
				Case.NumBlockChannels);
			benchmark::DoNotOptimize(Output.data());
			benchmark::ClobberMemory();
		}
	}

	// The loop alone, on the gains of the decode call.
	void LoopOnly(benchmark::State& State, const FDecodeCase& Case, bool bKernel)
	{
		if (SkipIfDifferent(State, Case))
		{
			return;
		}
		std::vector<float> Output(size_t(Case.NumFrames) * Case.NumOutputs, 0.0f);
		const float* Input = Case.Packet.AudioBuffer.GetData();
		for (auto _ : State)
		{
			if (bKernel)
			{
				SoundFieldRendering::GetKernels().DirectDecode(Case.NumFrames, Case.NumOutputs, Input,
					Case.NumAmbiChannels, Case.Gains.GetData(), Output.data(), Case.NumBlockChannels, Case.NumBlockChannels);
			}
			else
			{
				Bench::Plain::DirectDecodeFrames(Case.NumFrames, Case.NumOutputs, Input, Case.NumAmbiChannels,
					Case.Gains.GetData(), Output.data(), Case.NumBlockChannels, Case.NumBlockChannels);
			}
			benchmark::DoNotOptimize(Output.data());
			benchmark::ClobberMemory();
		}
	}

	void RegisterDecodeBenchmarks()
	{
		using Bench::EVariant;
		for (int Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
		{
			for (const Bench::FSpeakerRing& Ring : Bench::SpeakerRings())
			{
				for (int NumFrames : Bench::BlockSizes)
				{
					const auto Case = std::make_shared<FDecodeCase>(Order, Ring, NumFrames);
					const std::string Name = Bench::DecodeCaseName(Order, Ring, NumFrames);
					Bench::Register(Name, EVariant::Kernel, NumFrames, [Case](benchmark::State& State) { DecodeKernel(State, *Case); });
					Bench::Register(Name, EVariant::Plain, NumFrames, [Case](benchmark::State& State) { DecodePlain(State, *Case); });
				}
			}
		}
		for (int Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
		{
			const Bench::FSpeakerRing& Ring = Bench::SpeakerRings()[2];
			for (int NumFrames : Bench::BlockSizes)
			{
				const auto Case = std::make_shared<FDecodeCase>(Order, Ring, NumFrames);
				const std::string Name = "decode-loop/order" + std::to_string(Order) + "/" + Ring.Name + "/block"
					+ std::to_string(NumFrames);
				Bench::Register(Name, EVariant::Kernel, NumFrames, [Case](benchmark::State& State) { LoopOnly(State, *Case, true); });
				Bench::Register(Name, EVariant::Plain, NumFrames, [Case](benchmark::State& State) { LoopOnly(State, *Case, false); });
			}
		}
	}

	const Bench::FRegistrar Registrar(&RegisterDecodeBenchmarks);
}
