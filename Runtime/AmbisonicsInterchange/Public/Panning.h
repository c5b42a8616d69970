// Placing a mono source into an ambisonics soundfield with the module's spherical-harmonic
// gains.
#pragma once

#include "AmbisonicsFormat.h"
#include "AmbisonicsInterchangeApi.h"
#include "AmbisonicsSoundfieldBuffer.h"
#include "DirectionConventions.h"
#include "DSP/AlignedFloatBuffer.h"

// A direction that moves linearly from Start at the first frame of a file to End at its last
// (and stays there before and after).
struct AMBISONICSINTERCHANGE_API FDirectionPath
{
	FClockwiseDegrees Start;
	FClockwiseDegrees End;

	FClockwiseDegrees At(int64 Frame, int64 TotalFrames) const;
};

// Pans mono audio into ACN/SN3D ambisonics of order 0 to 5 with the gains of
// FSphericalHarmonicCalculator (omnidirectional channel 1), in the angle convention of the
// module's direct decoder for a level listener: decoding the result reproduces the source
// from the speakers nearest its direction. A moving source gets the gains of its direction
// at every frame; a still one computes them once.
// Real-time: allocates only when the packet's storage must grow; no lock; one thread.
class AMBISONICSINTERCHANGE_API FPanner
{
public:
	// Throws FInterchangeError for an order outside 0 to 5.
	explicit FPanner(int32 InOrder);

	int32 GetNumAmbiChannels() const { return NumAmbiChannels; }

	// Fills OutPacket (NumChannels, samples; rotation the identity) with the mono frames of
	// Mono, frame f of the block being frame FirstFrame + f of a file of TotalFrames frames.
	void Pan(const AlignedFloatBuffer& Mono, const FDirectionPath& Path, int64 FirstFrame, int64 TotalFrames,
		FAmbisonicsSoundfieldBuffer& OutPacket);

	// The same, added into a packet of this order that already holds Mono.Num() frames.
	void PanAdd(const AlignedFloatBuffer& Mono, const FDirectionPath& Path, int64 FirstFrame, int64 TotalFrames,
		FAmbisonicsSoundfieldBuffer& InOutPacket);

	// The gains of one direction, NumAmbiChannels of them, into OutGains.
	void ComputeGains(const FClockwiseDegrees& Direction, float* OutGains) const;

private:
	void UpdateGains(const FClockwiseDegrees& Direction);

	int32 Order;
	int32 NumAmbiChannels;
	float Gains[SoundFieldRendering::MaxAmbisonicChannels] = {};
	FClockwiseDegrees GainsDirection;
	bool bHasGains = false;
};
