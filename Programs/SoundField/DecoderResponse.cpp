/*
 * Measures a decoder by panning a unit source around the horizontal circle and reading what each
 * speaker receives. At each azimuth the speaker gains are stored, then squared and summed as
 * vectors to give the energy vector's length and its angle from the source. The result lists run
 * in step: entry i of each belongs to azimuth i, so a silent direction still adds an entry.
 */
#include "DecoderResponse.h"

#include "AmbisonicsFormat.h"
#include "Panning.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
	struct FUnitVector
	{
		double X = 0.0; // ahead
		double Y = 0.0; // right
		double Z = 0.0; // up
	};

	// Azimuth grows clockwise: 90 degrees gives Y = 1, to the right.
	FUnitVector VectorOf(double AzimuthDegrees, double ElevationDegrees)
	{
		const double Azimuth = AzimuthDegrees * std::numbers::pi / 180.0;
		const double Elevation = ElevationDegrees * std::numbers::pi / 180.0;
		return FUnitVector{
			std::cos(Elevation) * std::cos(Azimuth), std::cos(Elevation) * std::sin(Azimuth), std::sin(Elevation)};
	}
}

FDecoderResponse MeasureDecoderResponse(const FSpeakerLayout& Layout, int32 Order, EDecodePath Path,
	const FOrientation& Orientation, int32 NumAzimuths)
{
	FDecoderResponse Response;
	const int32 NumSpeakers = Layout.Speakers.Num();
	Response.SpeakerGains.assign(static_cast<std::size_t>(NumSpeakers), std::vector<float>());

	FPanner Panner(Order);
	FDecodeStage Decoder(Layout, Path);
	const Vy::Math::TQuat<double> Rotation = MakeRotation(Orientation);
	AlignedFloatBuffer UnitSource;
	// One frame of value 1 makes each decoded sample equal to that speaker's gain.
	UnitSource.Add(1.0f);
	FAmbisonicsSoundfieldBuffer Packet;
	AlignedFloatBuffer Speakers;
	for (int32 Index = 0; Index < NumAzimuths; ++Index)
	{
		// With 8 azimuths, index 3 is 135 degrees; 360 itself is not reached, so ahead is not
		// measured twice.
		const float Azimuth = 360.0f * static_cast<float>(Index) / static_cast<float>(NumAzimuths);
		const FDirection Direction{Azimuth, 0.0f};
		Panner.Pan(UnitSource, FDirectionPath{Direction, Direction}, 0, 1, Packet);
		// The rotation is the same for the whole circle, so the virtual path has no turn to glide
		// through between azimuths.
		Decoder.Decode(Packet, Rotation, Speakers);

		FUnitVector Energy;
		double TotalEnergy = 0.0;
		for (int32 Speaker = 0; Speaker < NumSpeakers; ++Speaker)
		{
			const float Gain = Speakers[Speaker];
			Response.SpeakerGains[Speaker].push_back(Gain);
			const FSpeakerPositionInfo& Position = Layout.Speakers[Speaker];
			// The LFE channel gives no direction: its gain is stored above, but it stays out of
			// the energy sums.
			if (Position.Channel == SoundFieldRendering::LowFrequencyChannelId)
			{
				continue;
			}
			const double Power = static_cast<double>(Gain) * Gain;
			const FUnitVector Toward = VectorOf(Position.Azimuth, Position.Elevation);
			Energy.X += Power * Toward.X;
			Energy.Y += Power * Toward.Y;
			Energy.Z += Power * Toward.Z;
			TotalEnergy += Power;
		}
		Response.Azimuths.push_back(Azimuth);
		if (TotalEnergy <= 0.0)
		{
			Response.EnergyVectorLength.push_back(0.0);
			Response.DirectionError.push_back(std::nan(""));
			continue;
		}
		// Speakers at -30 and 30 degrees with power 0.5 each sum to X = 0.866, Y = 0, total 1:
		// length 0.866, and no error for a source ahead.
		const double Length =
			std::sqrt(Energy.X * Energy.X + Energy.Y * Energy.Y + Energy.Z * Energy.Z) / TotalEnergy;
		const FUnitVector Source = VectorOf(Azimuth, 0.0);
		const double Cosine = (Energy.X * Source.X + Energy.Y * Source.Y + Energy.Z * Source.Z) / (Length * TotalEnergy);
		Response.EnergyVectorLength.push_back(Length);
		// Rounding can push the cosine just past 1, where acos gives NaN, hence the clamp. When
		// opposite speakers cancel exactly the length is 0 and there is no direction to compare.
		Response.DirectionError.push_back(Length > 0.0 ? std::acos(std::clamp(Cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi
													   : std::nan(""));
	}
	return Response;
}
