#include "PlainReferences.h"

#include "Reference/EncodeReference.h"
#include "Reference/GainsReference.h"

namespace Bench::Plain
{
	void EncodeMix(int NumFrames, int NumInputChannels, const float* Input, int NumAmbiChannels, const float* Gains,
		float* Output)
	{
		Reference::EncodeMix(NumFrames, NumInputChannels, Input, NumAmbiChannels, Gains, Output);
	}

	void SoundfieldChannelGains(int Order, float Azimuth, float Elevation, float* OutGains)
	{
		Reference::SoundfieldChannelGains(Order, Azimuth, Elevation, OutGains);
	}

	void DirectDecodeFrames(int32 NumFrames, int32 NumOutputChannels, const float* InputAudio, int32 NumAmbiChannels,
		const float* SpeakerGains, float* OutputAudio, int32 NumBlockChannels, int32 FirstSingleChannel)
	{
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			const float* InFrame = InputAudio + static_cast<int64>(Frame) * NumAmbiChannels;
			float* OutFrame = OutputAudio + static_cast<int64>(Frame) * NumOutputChannels;
			for (int32 Block = 0; Block + 4 <= NumBlockChannels; Block += 4)
			{
				const double X0 = InFrame[Block];
				const double X1 = InFrame[Block + 1];
				const double X2 = InFrame[Block + 2];
				const double X3 = InFrame[Block + 3];
				const float* BlockGains = SpeakerGains + Block;
				for (int32 Output = 0; Output < NumOutputChannels; ++Output)
				{
					const float* G = BlockGains + static_cast<int64>(Output) * NumAmbiChannels;
					const double Sum = (static_cast<double>(G[1]) * X1 + static_cast<double>(G[3]) * X3)
						+ (static_cast<double>(G[0]) * X0 + static_cast<double>(G[2]) * X2);
					OutFrame[Output] = static_cast<float>(static_cast<double>(OutFrame[Output]) + Sum);
				}
			}
			for (int32 Channel = FirstSingleChannel; Channel < NumAmbiChannels; ++Channel)
			{
				const float X = InFrame[Channel];
				const float* ChannelGains = SpeakerGains + Channel;
				for (int32 Output = 0; Output < NumOutputChannels; ++Output)
				{
					OutFrame[Output] = OutFrame[Output] + ChannelGains[static_cast<int64>(Output) * NumAmbiChannels] * X;
				}
			}
		}
	}
}
