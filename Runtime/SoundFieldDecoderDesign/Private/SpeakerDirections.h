// The directions of a layout's speakers as unit vectors in the module's frame, with the checks
// every design makes on them.
#pragma once

#include "AmbisonicsFormat.h"
#include "DecoderDesign.h"

#include <Eigen/Core>

#include <string>
#include <vector>

namespace DecoderDesign
{
	inline constexpr int32 LowFrequencyChannel = SoundFieldRendering::LowFrequencyChannelId;

	struct FSpeakerDirection
	{
		int32 Row; // the speaker's index in the layout, its row in the gain matrix
		Eigen::Vector3d Direction;
	};

	// (cos el · cos az, cos el · sin az, sin el) with az = −Azimuth: the layout's azimuth grows
	// clockwise, the frame's counter-clockwise (y to the left).
	Eigen::Vector3d DirectionOfDegrees(double AzimuthDegrees, double ElevationDegrees);

	// Every speaker but the low-frequency one. Fills OutError and returns nothing for a position
	// that is not finite, for two speakers less than 0.1° apart, and for a layout without any
	// speaker that has a direction. Messages number the speakers from 1 in layout order, as the
	// output's channels are numbered.
	std::vector<FSpeakerDirection> GetSpeakerDirections(const std::vector<FDesignSpeaker>& Speakers, std::string& OutError);

	// Angle between two unit vectors in degrees, accurate for small and large angles alike.
	double AngleBetweenDegrees(const Eigen::Vector3d& A, const Eigen::Vector3d& B);
}
