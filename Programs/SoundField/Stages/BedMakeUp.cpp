#include "BedMakeUp.h"

#include <cmath>

namespace
{
	// Frames of each block: an impulse's response gets two, more than the speakers' delays and
	// the filters' ringing take (a speaker 20 m nearer than the farthest waits 2800 frames at
	// 48 kHz).
	constexpr int32 ResponseFrames = 8192;
}

std::vector<float> MeasureBedMakeUpGains(int32 NumInputChannels, FEncodeStage& Encoder, FDecodeStage& Decoder)
{
	AlignedFloatBuffer Input;
	Input.AddZeroed(ResponseFrames * NumInputChannels);
	FAmbisonicsSoundfieldBuffer Packet;
	AlignedFloatBuffer Speakers;
	// A silent block first: the first decode sets its gains, and the chain starts at rest.
	Encoder.Encode(Input, Vy::Math::TQuat<double>::Identity, Packet);
	Decoder.Decode(Packet, Vy::Math::TQuat<double>::Identity, Speakers);
	std::vector<float> Gains(static_cast<size_t>(NumInputChannels), 1.0f);
	for (int32 Channel = 0; Channel < NumInputChannels; ++Channel)
	{
		// The impulse's block, then a silent one for what rings on past it.
		double Energy = 0.0;
		for (const float Impulse : {1.0f, 0.0f})
		{
			Input.GetData()[Channel] = Impulse;
			Encoder.Encode(Input, Vy::Math::TQuat<double>::Identity, Packet);
			Decoder.Decode(Packet, Vy::Math::TQuat<double>::Identity, Speakers);
			for (const float Sample : Speakers)
			{
				Energy += static_cast<double>(Sample) * Sample;
			}
		}
		if (Energy > 1e-12)
		{
			Gains[static_cast<size_t>(Channel)] = static_cast<float>(1.0 / std::sqrt(Energy));
		}
	}
	return Gains;
}

void ApplyChannelGains(const std::vector<float>& Gains, AlignedFloatBuffer& InOutFrames)
{
	const size_t NumChannels = Gains.size();
	float* Samples = InOutFrames.GetData();
	const size_t NumFrames = NumChannels > 0 ? static_cast<size_t>(InOutFrames.Num()) / NumChannels : 0;
	// Frame by frame, so that no sample divides for its channel.
	for (size_t Frame = 0; Frame < NumFrames; ++Frame)
	{
		float* FrameSamples = Samples + Frame * NumChannels;
		for (size_t Channel = 0; Channel < NumChannels; ++Channel)
		{
			FrameSamples[Channel] *= Gains[Channel];
		}
	}
}
