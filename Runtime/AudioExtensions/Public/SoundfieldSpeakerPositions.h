// Speaker layouts and orientations as the soundfield pipeline hands them to encoders and decoders.
#pragma once

#include "Containers/Array.h"
#include "CoreTypes.h"
#include "Math/Quat.h"

// One speaker position.
//  Channel:   the mixer's channel id, in the speaker order of the WAVEFORMATEXTENSIBLE channel
//             mask: 0 front left, 1 front right, 2 front centre, 3 low frequency, 4 back left,
//             5 back right, 6 front left of centre, 7 front right of centre, 8 back centre,
//             9 side left, 10 side right, 11 top centre, 12 top front left, 13 top front centre,
//             14 top front right, 15 top back left, 16 top back centre, 17 top back right.
//  Azimuth:   degrees, clockwise seen from above, 0 straight ahead (30 front right, 330 front left).
//  Elevation: degrees above the horizontal plane.
//  Radius:    distance; not read by the soundfield module.
struct FSpeakerPositionInfo
{
	int32 Channel = 0;
	float Azimuth = 0.0f;
	float Elevation = 0.0f;
	float Radius = 1.0f;
};

// A speaker layout and an orientation: one position per channel, in channel order.
// ChannelPositions may be null; the array is owned by whoever fills this record.
struct FSoundfieldSpeakerPositionalData
{
	int32 NumChannels = 0;
	const TArray<FSpeakerPositionInfo>* ChannelPositions = nullptr;
	Vy::Math::TQuat<double> Rotation = Vy::Math::TQuat<double>::Identity;
};
