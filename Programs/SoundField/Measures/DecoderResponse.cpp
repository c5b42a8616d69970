/*
 * Sweeps a unit source once around the horizon and records how the decoder answers. One panner and
 * one decode stage serve the whole sweep: at each azimuth a one-frame packet is panned, then
 * decoded at a fixed rotation, and the speaker gains are both stored and reduced to an energy
 * vector.
 */
#include "DecoderResponse.h"

#include "EnergyVector.h"
#include "Panning.h"

FDecoderResponse MeasureDecoderResponse(const FSpeakerLayout& Layout, int32 Order, EDecodePath Path,
	const FOrientation& Orientation, int32 NumAzimuths, const FDecoderChoice& Choice)
{
	FDecoderResponse Response;
	const int32 NumSpeakers = Layout.Speakers.Num();
	Response.SpeakerGains.assign(static_cast<std::size_t>(NumSpeakers), std::vector<float>());

	FPanner Panner(Order);
	FDecodeStage Decoder(Layout, Path, Choice, Order);
	const Vy::Math::TQuat<double> Rotation = MakeRotation(Orientation);
	AlignedFloatBuffer UnitSource;
	UnitSource.Add(1.0f);
	FAmbisonicsSoundfieldBuffer Packet;
	AlignedFloatBuffer Speakers;
	for (int32 Index = 0; Index < NumAzimuths; ++Index)
	{
		// With 72 azimuths, index 18 gives 90° and the last index 355°, so 360° does not repeat
		// 0°.
		const float Azimuth = 360.0f * static_cast<float>(Index) / static_cast<float>(NumAzimuths);
		const FClockwiseDegrees Direction{Azimuth, 0.0f};
		// Equal ends of the path keep the source still, and an input of 1.0 makes the decoded
		// samples the gains themselves.
		Panner.Pan(UnitSource, FDirectionPath{Direction, Direction}, 0, 1, Packet);
		Decoder.Decode(Packet, Rotation, Speakers);

		for (int32 Speaker = 0; Speaker < NumSpeakers; ++Speaker)
		{
			Response.SpeakerGains[Speaker].push_back(Speakers[Speaker]);
		}
		const FEnergyVector Energy = ComputeEnergyVector(Layout, Speakers.GetData(), Direction);
		Response.Azimuths.push_back(Azimuth);
		Response.EnergyVectorLength.push_back(Energy.Length);
		Response.DirectionError.push_back(Energy.DirectionError);
	}
	return Response;
}
