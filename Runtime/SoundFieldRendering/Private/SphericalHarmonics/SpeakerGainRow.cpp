#include "AmbisonicsFormat.h"

#include "SphericalHarmonicCalculator.h"

namespace SoundFieldRendering
{
	void WriteSpeakerGainRow(const FAmbixRadians& Listener, const FSpeakerPositionInfo& Position, int32 Order,
		float RowScale, int32 NumChannels, float* Row)
	{
		const float AzimuthArg = static_cast<float>(
			(-Listener.Azimuth) - static_cast<double>(Position.Azimuth * DegreesToRadians));
		const float ElevationArg = static_cast<float>(
			(HalfPiSingle - Listener.PolarAngle) + static_cast<double>(Position.Elevation * DegreesToRadians));
		FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(Order, AzimuthArg, ElevationArg, Row);
		for (int32 Channel = 0; Channel < NumChannels; ++Channel)
		{
			Row[Channel] *= RowScale;
		}
	}
}
