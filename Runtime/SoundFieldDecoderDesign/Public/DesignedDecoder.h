// Decoding with a designed gain matrix (DecoderDesign.h) through FSoundFieldDecoder's decode
// loops, the direct decode's own, so equal sizes cost the same and give the same bits for the
// same matrix. Blocks are interleaved frame-major, ACN/SN3D in, one channel per speaker out.
//
// Orientation: for the listener's orientation Q (as the direct decode takes it) the field is
// turned at every order by the inverse of the listener's head, R(H⁻¹) with
// H = ListenerHeadInFieldAxes(Q) (AmbisonicsRotation.h), and the matrix decoded with is
// D · R(H⁻¹), rebuilt whenever the orientation changes: a speaker row then takes the field as
// the turned listener hears it. For a turn about the vertical (yaw) this is what the direct
// decode does by turning its speakers; for pitch and roll it is a true rotation, where the
// direct decode shifts every speaker's elevation alike and leaves roll out.
//
// Real-time: one decoder serves one thread at a time and takes no lock. The constructor
// allocates; Decode allocates nothing, and a change of orientation costs one rotation matrix and
// Σ (2n + 1)² products per speaker.
#pragma once

#include "AmbisonicsRotation.h"
#include "AmbisonicsSoundfieldBuffer.h"
#include "DecoderDesign.h"
#include "DecoderDesignApi.h"
#include "DSP/AlignedFloatBuffer.h"
#include "Math/Quat.h"

class SOUNDFIELDDECODERDESIGN_API FDesignedDecoder
{
public:
	// Takes a copy of the design's gains. An invalid design decodes nothing.
	explicit FDesignedDecoder(const FDecoderDesign& Design);

	int32 GetNumSpeakers() const { return NumSpeakers; }
	int32 GetNumAmbiChannels() const { return NumAmbiChannels; }

	// Adds InputData's whole frames, decoded for a listener at Rotation (the orientation the
	// direct decode takes from OutputPositions.Rotation), into OutputData: NumFrames frames of
	// GetNumSpeakers() samples. Returns false and adds nothing when InputData's channel count is
	// not the design's, or OutputData holds fewer than NumFrames × GetNumSpeakers() samples.
	bool Decode(const FAmbisonicsSoundfieldBuffer& InputData, const Vy::Math::TQuat<double>& Rotation,
		AlignedFloatBuffer& OutputData);

private:
	void TurnGains(const Vy::Math::TQuat<double>& Rotation);

	int32 NumSpeakers = 0;
	int32 NumAmbiChannels = 0;
	int32 Order = 0;
	AlignedFloatBuffer DesignGains;
	AlignedFloatBuffer TurnedGains;
	FAmbisonicsRotationMatrix FieldRotation;
	Vy::Math::TQuat<double> TurnedFor = Vy::Math::TQuat<double>::Identity;
};
