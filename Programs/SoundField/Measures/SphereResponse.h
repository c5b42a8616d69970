// What a decoder does with a source from any direction: the energy vector over azimuth ×
// elevation. The gains come from a function, so that any decoder (the module's, or a design
// under test) can be measured and pictured the same way.
#pragma once

#include "Decoding.h"
#include "EnergyVector.h"
#include "Orientation.h"
#include "SpeakerLayouts.h"

#include <functional>
#include <optional>
#include <vector>

// Fills OutGains (one per speaker) with what each speaker plays for a unit source from Source.
using FSpeakerGainsOfDirection = std::function<void(const FClockwiseDegrees& Source, std::vector<float>& OutGains)>;

// The program's decoder: a unit source panned with FPanner at Order and decoded by FDecodeStage
// on Path for a listener at Orientation, by the module's decode or the design Choice names.
FSpeakerGainsOfDirection MakeModuleDecoderGains(const FSpeakerLayout& Layout, int32 Order, EDecodePath Path,
	const FOrientation& Orientation, const FDecoderChoice& Choice = {});

// The energy vector on a grid: azimuths 0 to 360 (clockwise, NumAzimuths steps, the last
// short of 360) and elevations −90 to 90 (NumElevations points, both poles included).
struct FSphereResponse
{
	int32 NumAzimuths = 0;
	int32 NumElevations = 0;
	std::vector<FEnergyVector> Energy; // [elevation][azimuth]

	float AzimuthAt(int32 Index) const { return 360.0f * static_cast<float>(Index) / static_cast<float>(NumAzimuths); }
	float ElevationAt(int32 Index) const
	{
		return -90.0f + 180.0f * static_cast<float>(Index) / static_cast<float>(NumElevations - 1);
	}
	const FEnergyVector& At(int32 Azimuth, int32 Elevation) const
	{
		return Energy[static_cast<std::size_t>(Elevation * NumAzimuths + Azimuth)];
	}
};

// Not real-time: allocates the results.
FSphereResponse MeasureSphereResponse(
	const FSpeakerLayout& Layout, const FSpeakerGainsOfDirection& Gains, int32 NumAzimuths, int32 NumElevations);

// Whether any speaker of the layout stands above or below the horizon.
bool HasHeight(const FSpeakerLayout& Layout);

// The module decoder's response on a 5° grid for a layout with height; nothing for a flat one.
std::optional<FSphereResponse> MeasureModuleDecoderWithHeight(const FSpeakerLayout& Layout, int32 Order,
	EDecodePath Path, const FOrientation& Orientation, const FDecoderChoice& Choice = {});
