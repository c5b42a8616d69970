/*
 * Combines listener and speaker angles into one azimuth and elevation, evaluates the gains there
 * and scales them in place.
 */
#include "AmbisonicsFormat.h"

#include "SphericalHarmonicCalculator.h"
#include "SphericalHarmonics/DirectionGains.h"

namespace SoundFieldRendering
{
	void WriteDirectionGains(const FAmbixRadians& Listener, const FClockwiseDegrees& Direction, int32 Order, float* Gains)
	{
		// Listener azimuth 0 and direction azimuth 90 give about −π/2, so channel 1 is near −1 on
		// the horizon.
		const float AzimuthArg = static_cast<float>(
			(-Listener.Azimuth) - static_cast<double>(Direction.Azimuth * DegreesToRadians));
		const float ElevationArg = static_cast<float>(
			(HalfPiSingle - Listener.PolarAngle) + static_cast<double>(Direction.Elevation * DegreesToRadians));
		FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(Order, AzimuthArg, ElevationArg, Gains);
	}

	void WriteSpeakerGainRow(const FAmbixRadians& Listener, const FSpeakerPositionInfo& Position, int32 Order,
		float RowScale, int32 NumChannels, float* Row)
	{
		// Row needs room for (Order + 1)² floats whatever NumChannels is; the loop scales just the
		// first NumChannels.
		WriteDirectionGains(Listener, FClockwiseDegrees{Position.Azimuth, Position.Elevation}, Order, Row);
		for (int32 Channel = 0; Channel < NumChannels; ++Channel)
		{
			Row[Channel] *= RowScale;
		}
	}
}
