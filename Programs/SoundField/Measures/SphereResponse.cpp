/*
 * Measures the energy vector of a decoder over a grid of source directions. The decoder is handed
 * in as a function that fills one gain per speaker, so the grid loop knows nothing of panning or
 * decoding. MakeModuleDecoderGains builds that function for the module's own decoder, and
 * MeasureModuleDecoderWithHeight joins the two for layouts that have height.
 */
#include "SphereResponse.h"

#include "Panning.h"

#include <memory>

FSpeakerGainsOfDirection MakeModuleDecoderGains(const FSpeakerLayout& Layout, int32 Order, EDecodePath Path,
	const FOrientation& Orientation, const FDecoderChoice& Choice)
{
	// Built in place: the decode stage points into itself.
	struct FStages
	{
		FStages(const FSpeakerLayout& Layout, int32 Order, EDecodePath Path, const FOrientation& Orientation,
			const FDecoderChoice& Choice)
			: Panner(Order), Decoder(Layout, Path, Choice, Order), Rotation(MakeRotation(Orientation))
		{
			UnitSource.Add(1.0f);
		}

		FPanner Panner;
		FDecodeStage Decoder;
		Vy::Math::TQuat<double> Rotation;
		AlignedFloatBuffer UnitSource;
		FAmbisonicsSoundfieldBuffer Packet;
		AlignedFloatBuffer Speakers;
	};
	// The shared pointer keeps the stages alive as long as the returned function. Copies of that
	// function share one set of buffers, so they must not run at the same time.
	const auto Stages = std::make_shared<FStages>(Layout, Order, Path, Orientation, Choice);
	return [Stages](const FClockwiseDegrees& Source, std::vector<float>& OutGains) {
		// Both ends of the path are the source's direction, so it stands still for the single
		// frame panned.
		Stages->Panner.Pan(Stages->UnitSource, FDirectionPath{Source, Source}, 0, 1, Stages->Packet);
		Stages->Decoder.Decode(Stages->Packet, Stages->Rotation, Stages->Speakers);
		OutGains.assign(Stages->Speakers.GetData(), Stages->Speakers.GetData() + Stages->Speakers.Num());
	};
}

FSphereResponse MeasureSphereResponse(
	const FSpeakerLayout& Layout, const FSpeakerGainsOfDirection& Gains, int32 NumAzimuths, int32 NumElevations)
{
	// NumElevations must be at least 2, since ElevationAt divides by NumElevations − 1.
	FSphereResponse Response{NumAzimuths, NumElevations, {}};
	std::vector<float> SpeakerGains;
	// Elevation is the outer loop because At expects that order: with 72 azimuths, azimuth 3 at
	// elevation 2 is entry 2 · 72 + 3 = 147.
	for (int32 Elevation = 0; Elevation < NumElevations; ++Elevation)
	{
		for (int32 Azimuth = 0; Azimuth < NumAzimuths; ++Azimuth)
		{
			const FClockwiseDegrees Source{Response.AzimuthAt(Azimuth), Response.ElevationAt(Elevation)};
			Gains(Source, SpeakerGains);
			// ComputeEnergyVector gets a bare pointer without a length, so a function that fills
			// too few gains is padded with silence here.
			SpeakerGains.resize(static_cast<std::size_t>(Layout.Speakers.Num()), 0.0f);
			Response.Energy.push_back(ComputeEnergyVector(Layout, SpeakerGains.data(), Source));
		}
	}
	return Response;
}

bool HasHeight(const FSpeakerLayout& Layout)
{
	for (const FSpeakerPositionInfo& Speaker : Layout.Speakers)
	{
		if (Speaker.Elevation != 0.0f)
		{
			return true;
		}
	}
	return false;
}

std::optional<FSphereResponse> MeasureModuleDecoderWithHeight(const FSpeakerLayout& Layout, int32 Order,
	EDecodePath Path, const FOrientation& Orientation, const FDecoderChoice& Choice)
{
	// Flat layouts leave before any decoder is built.
	if (!HasHeight(Layout))
	{
		return std::nullopt;
	}
	// 360 / 72 and 180 / 36 both give 5°; the 37th elevation is there because both poles are
	// included.
	constexpr int32 NumAzimuths = 72;
	constexpr int32 NumElevations = 37;
	return MeasureSphereResponse(Layout, MakeModuleDecoderGains(Layout, Order, Path, Orientation, Choice), NumAzimuths, NumElevations);
}
