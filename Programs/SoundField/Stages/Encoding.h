// Encoding speaker audio through the module's encoder.
#pragma once

#include "AmbisonicsSoundfieldBuffer.h"
#include "AmbisonicsSoundfieldSettings.h"
#include "SoundFieldEncoder.h"
#include "SpeakerLayouts.h"

// Encodes blocks of interleaved speaker audio (one channel per speaker of the layout) into
// ambisonics of order 0 to 5 with FSoundFieldEncoder, as a listener at the given rotation
// hears them. The encoder skips the low-frequency channel and, unless it is the only one, the
// centre. Real-time after the first block of the largest size: no allocation, no lock.
class FEncodeStage
{
public:
	FEncodeStage(const FSpeakerLayout& InputLayout, int32 Order);

	void Encode(const AlignedFloatBuffer& Speakers, const Vy::Math::TQuat<double>& Rotation,
		FAmbisonicsSoundfieldBuffer& OutPacket);

private:
	TArray<FSpeakerPositionInfo> Positions;
	FAmbisonicsSoundfieldSettings Settings;
	FSoundFieldEncoder Encoder;
};
