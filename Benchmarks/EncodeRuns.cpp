/*
 * Times two ways of encoding one block: the encoder's own call, and its gain stage followed by a
 * plain mix, each reusing one encoder and output across iterations.
 */
#include "EncodeRuns.h"

#include "AmbisonicsFormat.h"
#include "PlainReferences.h"

#include <vector>

namespace Bench
{
	void EncodeWithKernel(benchmark::State& State, const AlignedFloatBuffer& Input,
		const FSoundfieldSpeakerPositionalData& Positions, const FAmbisonicsSoundfieldSettings& Settings)
	{
		FSoundFieldEncoder Encoder;
		FAmbisonicsSoundfieldBuffer Packet;
		for (auto _ : State)
		{
			Encoder.EncodeAudioDirectlyFromOutputPositions(Input, Positions, Settings, Packet);
			benchmark::DoNotOptimize(Packet.AudioBuffer.GetData());
			benchmark::ClobberMemory();
		}
	}

	void EncodeWithPlainMix(benchmark::State& State, const AlignedFloatBuffer& Input,
		const FSoundfieldSpeakerPositionalData& Positions, const FAmbisonicsSoundfieldSettings& Settings)
	{
		FSoundFieldEncoder Encoder;
		FAmbisonicsSoundfieldBuffer GainsOnly;
		const AlignedFloatBuffer NoFrames;
		const int NumInputs = Positions.NumChannels;
		// Input holds one sample per input for each frame, so 4096 samples of 8 inputs make 512
		// frames; NumInputs must not be zero.
		const int NumFrames = Input.Num() / NumInputs;
		const int NumAmbiChannels = SoundFieldRendering::NumChannelsOfOrder(Settings.Order);
		std::vector<float> Output(static_cast<size_t>(NumFrames) * NumAmbiChannels);
		for (auto _ : State)
		{
			// Stays inside the loop so the gain stage is timed here too, and must precede the mix,
			// which reads EncodingGains.
			Encoder.EncodeAudioDirectlyFromOutputPositions(NoFrames, Positions, Settings, GainsOnly);
			Plain::EncodeMix(NumFrames, NumInputs, Input.GetData(), NumAmbiChannels, Encoder.EncodingGains.GetData(), Output.data());
			benchmark::DoNotOptimize(Output.data());
			benchmark::ClobberMemory();
		}
	}
}
