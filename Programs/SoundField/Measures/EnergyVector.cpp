#include "EnergyVector.h"

#include "DecoderMetrics.h"

#include <cmath>

FEnergyVector ComputeEnergyVector(const FSpeakerLayout& Layout, const float* Gains, const FClockwiseDegrees& Source)
{
	// The decoder design library's metric, so that pictures and compare-decoders agree.
	const FDirectionResponse Response =
		JudgeSpeakerGains(ToDesignSpeakers(Layout.Speakers), Gains, Source.Azimuth, Source.Elevation);
	if (Response.Energy <= 0.0 || Response.EnergyVectorLength <= 0.0)
	{
		return FEnergyVector{0.0, std::nan("")};
	}
	return FEnergyVector{Response.EnergyVectorLength, Response.EnergyVectorError};
}
