// What a decoder does with a source on the horizon, measured through the module's objects.
#pragma once

#include "Decoding.h"
#include "Orientation.h"
#include "SpeakerLayouts.h"

#include <vector>

// For sources at evenly spaced azimuths on the horizon (degrees clockwise from ahead), the gain
// each speaker receives (a unit source panned with FPanner and decoded with FDecodeStage), and
// the energy vector of those gains: its length (1 for a source heard from one speaker alone)
// and the angle in degrees between it and the source's direction.
struct FDecoderResponse
{
	std::vector<float> Azimuths;
	std::vector<std::vector<float>> SpeakerGains; // [speaker][azimuth]
	std::vector<double> EnergyVectorLength; // [azimuth]
	std::vector<double> DirectionError; // [azimuth]; NaN where no speaker sounds
};

// Not real-time: allocates the results. The low-frequency speaker (id 3) has no direction and
// takes no part in the energy vector.
FDecoderResponse MeasureDecoderResponse(const FSpeakerLayout& Layout, int32 Order, EDecodePath Path,
	const FOrientation& Orientation, int32 NumAzimuths, const FDecoderChoice& Choice = {});
