#include "Panning.h"

#include "ProgramError.h"
#include "SphericalHarmonicCalculator.h"

#include <algorithm>
#include <cmath>

namespace
{
	// The module's angle constants: π/180 and π/2, each rounded to single precision.
	constexpr float DegreesToRadians = 0.017453292f;
	constexpr double HalfPiSingle = 1.5707963705062866;
	// The angles of a level listener facing ahead: azimuth 0, polar angle acos(0).
	constexpr double LevelListenerAzimuth = 0.0;
	const double LevelListenerPolarAngle = std::acos(0.0);
}

FDirection FDirectionPath::At(int64 Frame, int64 TotalFrames) const
{
	if (Start == End || TotalFrames < 2)
	{
		return Start;
	}
	const double Fraction = std::clamp(static_cast<double>(Frame) / static_cast<double>(TotalFrames - 1), 0.0, 1.0);
	return FDirection{static_cast<float>(Start.Azimuth + (End.Azimuth - Start.Azimuth) * Fraction),
		static_cast<float>(Start.Elevation + (End.Elevation - Start.Elevation) * Fraction)};
}

FPanner::FPanner(int32 InOrder) : Order(InOrder), NumAmbiChannels((InOrder + 1) * (InOrder + 1))
{
	if (InOrder < 0 || InOrder > 5)
	{
		throw FProgramError("order " + std::to_string(InOrder) + " is out of range: panning takes 0 to 5");
	}
}

void FPanner::ComputeGains(const FDirection& Direction, float* OutGains) const
{
	// The direct decoder evaluates a speaker at azimuth (−φ) − az and elevation (H − θ) + el;
	// the source takes the same arguments, so it is heard from the speakers at its direction,
	// and the file is AmbiX: a source above has a positive z channel.
	const float AzimuthArg = static_cast<float>(
		(-LevelListenerAzimuth) - static_cast<double>(Direction.Azimuth * DegreesToRadians));
	const float ElevationArg = static_cast<float>(
		(HalfPiSingle - LevelListenerPolarAngle) + static_cast<double>(Direction.Elevation * DegreesToRadians));
	FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(Order, AzimuthArg, ElevationArg, OutGains);
}

void FPanner::UpdateGains(const FDirection& Direction)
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
		throw FProgramError("a panned source does not fit the soundfield it is added to");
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
