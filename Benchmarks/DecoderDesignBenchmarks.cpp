// Decoder design (offline) and decoding with a designed matrix. "design/…" times one whole
// design for the 12-speaker layout (the 240-point virtual design is solved once per process,
// before the timing; "design/virtual-t-design" times that solve alone). "designed-decode/…" is
// FDesignedDecoder on the sizes of "decode/…": steady, and turning to a new orientation every
// block. "dual-band-decode/…" is FDualBandDecoder on the same sizes, AllRAD with basic weights
// below 400 Hz and max-rE above: per-degree shelves in front of one matrix, and both bands
// filtered and decoded ("…/two-matrices"). "speaker-delays/…" aligns 12 speakers at distances
// from 1.5 to 3 m (delays up to 210 frames at 48 kHz) in place; its "plain" is a copy of the
// same block into another buffer.
#include "AmbisonicsFormat.h"
#include "BenchmarkSupport.h"
#include "BenchmarkLayouts.h"
#include "DesignedDecoder.h"
#include "DualBandDecoder.h"
#include "SpeakerDistances.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace
{
	// Times decoder design and decoding with a finished design, both on the 12-speaker ring. A
	// design case runs a whole design per iteration. A decode case makes its decoder, packet and
	// output at registration, before main, and its steady and turning runs share them, so no
	// design falls inside the timing of a decode.
	TArray<FSpeakerPositionInfo> TwelveSpeakers()
	{
		TArray<FSpeakerPositionInfo> Layout;
		for (const FSpeakerPositionInfo& Speaker : Bench::SpeakerRings()[3].Speakers)
		{
			Layout.Add(Speaker);
		}
		return Layout;
	}

	void Design(benchmark::State& State, EDecoderMethod Method, int32 Order)
	{
		const TArray<FSpeakerPositionInfo> Layout = TwelveSpeakers();
		const FDecoderDesignRequest Request{Method, EOrderWeighting::MaxRe, EGainNormalisation::Energy, Order};
		// One design outside the loop turns away a request that fails and takes on the work kept
		// for the process, so the loop times repeated designs.
		if (!DesignDecoder(Request, Layout).IsValid())
		{
			State.SkipWithError("the design fails");
			return;
		}
		for (auto _ : State)
		{
			FDecoderDesign Designed = DesignDecoder(Request, Layout);
			benchmark::DoNotOptimize(Designed.Gains.data());
		}
		State.SetLabel("12 speakers");
	}

	// A decoder made by MakeDecoder and a random packet of Order to decode into Output.
	template <typename TDecoder>
	struct TDecodeCase
	{
		template <typename TMake>
		TDecodeCase(int32 Order, int32 InNumFrames, TMake MakeDecoder) : NumFrames(InNumFrames), Decoder(MakeDecoder())
		{
			const int32 NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
			const std::vector<float> Samples = Bench::RandomSamples(size_t(NumFrames) * NumChannels, 13);
			Packet.NumChannels = NumChannels;
			Packet.AudioBuffer.Append(Samples.data(), static_cast<int32>(Samples.size()));
			Output.AddZeroed(NumFrames * Decoder.GetNumSpeakers());
		}

		int32 NumFrames;
		TDecoder Decoder;
		FAmbisonicsSoundfieldBuffer Packet;
		AlignedFloatBuffer Output;
	};
	using FDesignedCase = TDecodeCase<FDesignedDecoder>;
	using FDualBandCase = TDecodeCase<FDualBandDecoder>;

	void DesignedDecode(benchmark::State& State, FDesignedCase& Case, bool bTurning)
	{
		// The orientation of the direct decode's benchmark; when turning, a new yaw every block.
		Vy::Math::TQuat<double> Rotation{0.1, -0.2, 0.3, 0.9};
		double Yaw = 0.0;
		for (auto _ : State)
		{
			if (bTurning)
			{
				Yaw += 0.01;
				// A unit quaternion holds half the angle, so a step of 0.01 in Yaw turns by 0.02
				// rad, about 1.1°, around Z. The sine and cosine are timed along with the decode.
				Rotation = {0.0, 0.0, std::sin(Yaw), std::cos(Yaw)};
			}
			Case.Decoder.Decode(Case.Packet, Rotation, Case.Output);
			benchmark::DoNotOptimize(Case.Output.GetData());
			benchmark::ClobberMemory();
		}
	}

	void DualBandDecode(benchmark::State& State, FDualBandCase& Case)
	{
		const Vy::Math::TQuat<double> Rotation{0.1, -0.2, 0.3, 0.9};
		for (auto _ : State)
		{
			Case.Decoder.Decode(Case.Packet, Rotation, Case.Output);
			benchmark::DoNotOptimize(Case.Output.GetData());
			benchmark::ClobberMemory();
		}
	}

	struct FDelayCase
	{
		explicit FDelayCase(int32 InNumFrames)
			: NumFrames(InNumFrames),
			  Delays(AlignSpeakerDistances({3.0, 2.9, 2.5, 3.0, 2.0, 2.1, 1.5, 1.6, 2.4, 2.3, 2.8, 2.7}, 48000.0)),
			  Block(Bench::RandomSamples(size_t(InNumFrames) * 12, 17)), Copy(Block.size())
		{
		}

		int32 NumFrames;
		FSpeakerDelays Delays;
		std::vector<float> Block;
		std::vector<float> Copy;
	};

	void RegisterDecoderDesignBenchmarks()
	{
		benchmark::RegisterBenchmark("design/virtual-t-design/240-points/kernel", [](benchmark::State& State) {
			for (auto _ : State)
			{
				benchmark::DoNotOptimize(MakeSphericalDesignLayout(240, 12).data());
			}
		})->Unit(benchmark::kMillisecond);
		for (const EDecoderMethod Method : {EDecoderMethod::Sampling, EDecoderMethod::AllRad})
		{
			for (const int32 Order : {1, 3, 5})
			{
				const std::string Name =
					std::string("design/") + GetDecoderMethodName(Method) + "/order" + std::to_string(Order) + "/12spk/kernel";
				benchmark::RegisterBenchmark(Name.c_str(), [Method, Order](benchmark::State& State) {
					Design(State, Method, Order);
				})->Unit(benchmark::kMillisecond);
			}
		}
		for (const int32 Order : {1, 3, 5})
		{
			for (const int NumFrames : Bench::BlockSizes)
			{
				const auto Case = std::make_shared<FDesignedCase>(Order, NumFrames, [Order] {
					return FDesignedDecoder(DesignDecoder(
						{EDecoderMethod::AllRad, EOrderWeighting::MaxRe, EGainNormalisation::Energy, Order}, TwelveSpeakers()));
				});
				const std::string Name = "designed-decode/order" + std::to_string(Order) + "/12spk/block" + std::to_string(NumFrames);
				Bench::Register(Name, Bench::EVariant::Kernel, NumFrames,
					[Case](benchmark::State& State) { DesignedDecode(State, *Case, false); });
				Bench::Register(Name + "/turning", Bench::EVariant::Kernel, NumFrames,
					[Case](benchmark::State& State) { DesignedDecode(State, *Case, true); });
			}
		}
		for (const int NumFrames : Bench::BlockSizes)
		{
			const auto Case = std::make_shared<FDelayCase>(NumFrames);
			const std::string Name = "speaker-delays/12spk/block" + std::to_string(NumFrames);
			Bench::Register(Name, Bench::EVariant::Kernel, NumFrames, [Case](benchmark::State& State) {
				for (auto _ : State)
				{
					Case->Delays.Process(Case->Block.data(), Case->NumFrames);
					benchmark::DoNotOptimize(Case->Block.data());
					benchmark::ClobberMemory();
				}
			});
			Bench::Register(Name, Bench::EVariant::Plain, NumFrames, [Case](benchmark::State& State) {
				for (auto _ : State)
				{
					std::memcpy(Case->Copy.data(), Case->Block.data(), sizeof(float) * Case->Block.size());
					benchmark::DoNotOptimize(Case->Copy.data());
					benchmark::ClobberMemory();
				}
			});
		}
		for (const int32 Order : {1, 3, 5})
		{
			for (const int NumFrames : Bench::BlockSizes)
			{
				const std::string Name = "dual-band-decode/order" + std::to_string(Order) + "/12spk/block" + std::to_string(NumFrames);
				const auto MakeDecoder = [Order](EDualBandForm Form) {
					return [Order, Form] {
						return FDualBandDecoder(
							DesignDualBandDecoder({EDecoderMethod::AllRad, EOrderWeighting::MaxRe, EGainNormalisation::Energy, Order},
								ToDesignSpeakers(TwelveSpeakers())),
							48000.0, Form);
					};
				};
				const auto Shelves = std::make_shared<FDualBandCase>(Order, NumFrames, MakeDecoder(EDualBandForm::Shelves));
				Bench::Register(Name, Bench::EVariant::Kernel, NumFrames,
					[Shelves](benchmark::State& State) { DualBandDecode(State, *Shelves); });
				const auto TwoMatrices =
					std::make_shared<FDualBandCase>(Order, NumFrames, MakeDecoder(EDualBandForm::TwoMatrices));
				Bench::Register(Name + "/two-matrices", Bench::EVariant::Kernel, NumFrames,
					[TwoMatrices](benchmark::State& State) { DualBandDecode(State, *TwoMatrices); });
			}
		}
	}

	const Bench::FRegistrar Registrar(&RegisterDecoderDesignBenchmarks);
}
