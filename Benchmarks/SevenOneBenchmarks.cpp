// The 7.1 path: "sevenone/…" is the whole DecodeAudioToSevenOneAndDownmixToDevice call for a
// first-order block, steady (the orientation stays) or gliding (it changes every block, so the
// gains are rotated anew and glide across the block), to an 8-channel device or mixed down to
// stereo; "sevenone-loop/…" is the 8-channel loop alone beside the module's former loop.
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
	// Input for the whole call. The closures hand it out as const, and DecodeCall keeps the
	// decoder, the output and a copy of Device to itself, so a run leaves nothing behind for the
	// next.
	struct FSevenOneCase
	{
		FSevenOneCase(int InNumFrames, int InNumDeviceChannels) : NumFrames(InNumFrames), NumDeviceChannels(InNumDeviceChannels)
		{
			const std::vector<float> Samples = Bench::RandomSamples(size_t(NumFrames) * 4, 21);
			Packet.NumChannels = 4;
			Packet.AudioBuffer.Append(Samples.data(), static_cast<int32>(Samples.size()));
			Packet.Rotation = {0.1, 0.2, -0.1, 0.97};
			Device.NumChannels = NumDeviceChannels;
		}

		FAmbisonicsSoundfieldBuffer Packet;
		FSoundfieldSpeakerPositionalData Device;
		int NumFrames;
		int NumDeviceChannels;
	};

	void DecodeCall(benchmark::State& State, const FSevenOneCase& Case, bool bGliding)
	{
		FSoundFieldDecoder Decoder;
		AlignedFloatBuffer Output;
		Output.AddZeroed(Case.NumFrames * Case.NumDeviceChannels);
		FSoundfieldSpeakerPositionalData Device = Case.Device;
		// About 11.5 degrees one way and the other around Z, so each change of turn is about 23
		// degrees.
		const Vy::Math::TQuat<double> Turns[2] = {{0.0, 0.0, 0.1, 0.995}, {0.0, 0.0, -0.1, 0.995}};
		int Block = 0;
		// A fresh decoder's first call stays outside the timing: the decoder keeps gains from call
		// to call, and the loop is to measure calls that find them already there.
		Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Case.Packet, Device, Output);
		for (auto _ : State)
		{
			if (bGliding)
			{
				// The index goes 1, 0, 1, 0, so no two timed calls in a row have the same
				// orientation and the gains never come to rest.
				Device.Rotation = Turns[++Block % 2];
			}
			Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Case.Packet, Device, Output);
			benchmark::DoNotOptimize(Output.GetData());
			benchmark::ClobberMemory();
		}
	}

	// The loops alone, on the gains and increments of a glide the decoder set up.
	struct FLoopCase
	{
		// Takes its gains and increments from a real decode call instead of making them up, then
		// compares both pairs of loops once on them. The result is kept in bSameBits, which Loop
		// reads before timing.
		explicit FLoopCase(int InNumFrames) : NumFrames(InNumFrames), Input(Bench::RandomSamples(size_t(NumFrames) * 4, 22))
		{
			FSoundFieldDecoder Decoder;
			FAmbisonicsSoundfieldBuffer Packet;
			Packet.NumChannels = 4;
			Packet.AudioBuffer.Append(Input.data(), static_cast<int32>(Input.size()));
			FSoundfieldSpeakerPositionalData Device;
			Device.NumChannels = 8;
			AlignedFloatBuffer Output;
			Output.AddZeroed(NumFrames * 8);
			Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Packet, Device, Output);
			// Copied, because the decoder ends with this constructor. The loops use the 8 rows of
			// 4 at the front, 32 of the 36 floats.
			Gains.assign(Decoder.CurrentSpeakerGains.GetData(), Decoder.CurrentSpeakerGains.GetData() + 36);
			Deltas.assign(Decoder.SpeakerGainLerp.GetDeltaBuffer().GetData(), Decoder.SpeakerGainLerp.GetDeltaBuffer().GetData() + 36);

			// The kernels and the plain loops must agree before either is timed.
			std::vector<float> Kernel(size_t(NumFrames) * 8), Plain(size_t(NumFrames) * 8);
			SoundFieldRendering::GetKernels().SevenOneSteady(NumFrames, Input.data(), 4, Gains.data(), Kernel.data());
			Bench::Plain::SevenOneSteady(NumFrames, Input.data(), 4, Gains.data(), Plain.data());
			bSameBits = Kernel == Plain;
			// The gliding loops step their gains in place, so each needs its own copy. The copies
			// are compared below as well, since they are a result of the loop too.
			std::vector<float> KernelGains = Gains, PlainGains = Gains;
			SoundFieldRendering::GetKernels().SevenOneGliding(NumFrames, NumFrames, Input.data(), 4, KernelGains.data(),
				Deltas.data(), Kernel.data());
			Bench::Plain::SevenOneGliding(NumFrames, NumFrames, Input.data(), 4, PlainGains.data(), Deltas.data(), Plain.data());
			bSameBits = bSameBits && Kernel == Plain && KernelGains == PlainGains;
		}

		// Must stay declared before Input: members are initialised in the order of declaration,
		// and Input's size is computed from NumFrames.
		int NumFrames;
		std::vector<float> Input;
		std::vector<float> Gains;
		std::vector<float> Deltas;
		bool bSameBits = false;
	};

	void Loop(benchmark::State& State, const FLoopCase& Case, bool bGliding, bool bKernel)
	{
		if (!Case.bSameBits)
		{
			State.SkipWithError("the kernel and the plain loop give different bits");
			return;
		}
		std::vector<float> Output(size_t(Case.NumFrames) * 8);
		// A copy to glide on, since the case is const and the kernel and plain benchmarks share
		// it.
		std::vector<float> Gains = Case.Gains;
		const SoundFieldRendering::FKernelTable& Kernels = SoundFieldRendering::GetKernels();
		for (auto _ : State)
		{
			if (bGliding)
			{
				// Each block glides from the same gains, as each block of a change does from its own.
				std::memcpy(Gains.data(), Case.Gains.data(), sizeof(float) * Gains.size());
				if (bKernel)
				{
					Kernels.SevenOneGliding(Case.NumFrames, Case.NumFrames, Case.Input.data(), 4, Gains.data(),
						Case.Deltas.data(), Output.data());
				}
				else
				{
					Bench::Plain::SevenOneGliding(Case.NumFrames, Case.NumFrames, Case.Input.data(), 4, Gains.data(),
						Case.Deltas.data(), Output.data());
				}
			}
			else if (bKernel)
			{
				Kernels.SevenOneSteady(Case.NumFrames, Case.Input.data(), 4, Gains.data(), Output.data());
			}
			else
			{
				Bench::Plain::SevenOneSteady(Case.NumFrames, Case.Input.data(), 4, Gains.data(), Output.data());
			}
			benchmark::DoNotOptimize(Output.data());
			// The final gains of a glide are a result too, and are kept alive like the output.
			benchmark::DoNotOptimize(Gains.data());
			benchmark::ClobberMemory();
		}
	}

	void RegisterSevenOneBenchmarks()
	{
		using Bench::EVariant;
		for (const bool bGliding : {false, true})
		{
			const std::string Mode = bGliding ? "gliding" : "steady";
			for (const int NumDeviceChannels : {8, 2})
			{
				for (int NumFrames : Bench::BlockSizes)
				{
					// Only the kernel variant is registered from this case: the whole call has no
					// plain counterpart here.
					const auto Case = std::make_shared<FSevenOneCase>(NumFrames, NumDeviceChannels);
					const std::string Name = "sevenone/" + Mode + "/" + (NumDeviceChannels == 8 ? "device8" : "stereo")
						+ "/block" + std::to_string(NumFrames);
					Bench::Register(Name, EVariant::Kernel, NumFrames,
						[Case, bGliding](benchmark::State& State) { DecodeCall(State, *Case, bGliding); });
				}
			}
			for (int NumFrames : Bench::BlockSizes)
			{
				// Constructing the case runs the comparison, so it happens at registration. Kernel
				// and plain share the case and thus the same input, gains and increments.
				const auto Case = std::make_shared<FLoopCase>(NumFrames);
				const std::string Name = "sevenone-loop/" + Mode + "/block" + std::to_string(NumFrames);
				Bench::Register(Name, EVariant::Kernel, NumFrames,
					[Case, bGliding](benchmark::State& State) { Loop(State, *Case, bGliding, true); });
				Bench::Register(Name, EVariant::Plain, NumFrames,
					[Case, bGliding](benchmark::State& State) { Loop(State, *Case, bGliding, false); });
			}
		}
	}

	const Bench::FRegistrar Registrar(&RegisterSevenOneBenchmarks);
}
