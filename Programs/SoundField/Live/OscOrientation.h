// Head-tracker messages over OSC: what each address means and when a message is refused.
//
// Every orientation becomes the quaternion the program hands the module for --yaw, --pitch and
// --roll (MakeRotation, Orientation.h): yaw turns the listener to the right, pitch looks up,
// roll lowers the right ear; in the module's axes (x ahead, y right, z up) the turns about z
// by the yaw, about y by −pitch and about x by −roll, composed in that order.
//   /ypr yaw pitch roll       degrees, that convention; yaw −360…360, pitch −90…90, roll −180…180
//   /quaternion w x y z       that quaternion itself, of unit length within 1 % (normalised
//                             when it is off by more than 1e-6)
//   /adm/lis/ypr yaw pitch roll   ADM-OSC's listener orientation, degrees in ADM's sense
//                             (ITU-R BS.2076: azimuths grow anticlockwise, so its yaw turns left):
//                             yaw −180…180, pitch −90…90, roll −180…180
// Arguments may be OSC floats, doubles or 32-bit integers; each must be finite.
#pragma once

#include "Math/Quat.h"

#include <cstddef>
#include <functional>

enum class EOscVerdict
{
	Accepted,
	Malformed, // not OSC, an unknown address, or arguments of the wrong count or type
	OutOfRange, // not finite, outside its range, or a quaternion far from unit length
};

struct FOscCounts
{
	int64_t Accepted = 0;
	int64_t Malformed = 0;
	int64_t OutOfRange = 0;
};

// Reads one OSC packet (a message, or a bundle of them, nested or not) and calls
// OnOrientation with each accepted orientation, in order; returns the verdicts counted.
// Allocates (through liblo); for the OSC thread, never the audio callback.
FOscCounts ReadOscOrientations(const void* Packet, std::size_t NumBytes,
	const std::function<void(const Vy::Math::TQuat<double>&)>& OnOrientation);
