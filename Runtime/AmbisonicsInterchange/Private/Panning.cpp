#include "Panning.h"

#include "InterchangeError.h"

#include <algorithm>
#include <cmath>

namespace
{
	// The angles of a level listener facing ahead: azimuth 0, polar angle acos(0).
	const FAmbixRadians LevelListener{0.0, std::acos(0.0)};
}

FClockwiseDegrees FDirectionPath::At(int64 Frame, int64 TotalFrames) const
{
	if (Start == End || TotalFrames < 2)
	{
		return Start;
	}
	const double Fraction = std::clamp(static_cast<double>(Frame) / static_cast<double>(TotalFrames - 1), 0.0, 1.0);
	return FClockwiseDegrees{static_cast<float>(Start.Azimuth + (End.Azimuth - Start.Azimuth) * Fraction),
		static_cast<float>(Start.Elevation + (End.Elevation - Start.Elevation) * Fraction)};
}

FPanner::FPanner(int32 InOrder) : Order(InOrder), NumAmbiChannels(SoundFieldRendering::NumChannelsOfOrder(InOrder))
{
	if (InOrder < 0 || InOrder > SoundFieldRendering::MaxAmbisonicOrder)
	{
		throw FInterchangeError("order " + std::to_string(InOrder) + " is out of range: panning takes 0 to 5");
	}
}

void FPanner::ComputeGains(const FClockwiseDegrees& Direction, float* OutGains) const
{
	// The source takes the gain row of a speaker at its direction for a level listener, so it is
	// heard from the speakers at its direction, and the file is AmbiX: a source above has a
	// positive z channel.
	const FSpeakerPositionInfo Position{0, Direction.Azimuth, Direction.Elevation, 1.0f};
	SoundFieldRendering::WriteSpeakerGainRow(LevelListener, Position, Order, 1.0f, NumAmbiChannels, OutGains);
}

void FPanner::UpdateGains(const FClockwiseDegrees& Direction)
{
	if (!bHasGains || !(Direction == GainsDirection))
	{
		ComputeGains(Direction, Gains);
		GainsDirection = Direction;
		bHasGains = true;
	}
}

void FPanner::Pan(const AlignedFloatBuffer& Mono, const FDirectionPath& Path, int64 FirstFrame, int64 TotalFrames,
	FAmbisonicsSoundfieldBuffer& OutPacket)
{
	OutPacket.AudioBuffer.Reset();
	OutPacket.AudioBuffer.AddZeroed(Mono.Num() * NumAmbiChannels);
	OutPacket.NumChannels = NumAmbiChannels;
	OutPacket.Rotation = Vy::Math::TQuat<double>::Identity;
	PanAdd(Mono, Path, FirstFrame, TotalFrames, OutPacket);
}

void FPanner::PanAdd(const AlignedFloatBuffer& Mono, const FDirectionPath& Path, int64 FirstFrame, int64 TotalFrames,
	FAmbisonicsSoundfieldBuffer& InOutPacket)
{
	if (InOutPacket.NumChannels != NumAmbiChannels || InOutPacket.AudioBuffer.Num() != Mono.Num() * NumAmbiChannels)
	{
		throw FInterchangeError("a panned source does not fit the soundfield it is added to");
	}
	float* Out = InOutPacket.AudioBuffer.GetData();
	for (int32 Frame = 0; Frame < Mono.Num(); ++Frame)
	{
		UpdateGains(Path.At(FirstFrame + Frame, TotalFrames));
		const float Sample = Mono.GetData()[Frame];
		for (int32 Channel = 0; Channel < NumAmbiChannels; ++Channel)
		{
			Out[Frame * NumAmbiChannels + Channel] += Sample * Gains[Channel];
		}
	}
}
