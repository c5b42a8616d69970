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
}
