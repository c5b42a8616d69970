/*
 * Converts layout angles to unit vectors and rejects layouts that a design cannot use.
 * GetSpeakerDirections walks the speakers in order, converts each through DirectionOfDegrees and
 * compares it with those already accepted through AngleBetweenDegrees. The first problem ends the
 * walk with a message and an empty list.
 */
#include "SpeakerDirections.h"

#include <Eigen/Geometry>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace DecoderDesign
{
	namespace
	{
		constexpr double CoincidentDegrees = 0.1;
	}

	Eigen::Vector3d DirectionOfDegrees(double AzimuthDegrees, double ElevationDegrees)
	{
		// The remainder of a full turn is exact, and keeps a huge azimuth from overflowing.
		const double Azimuth = -std::fmod(AzimuthDegrees, 360.0) * std::numbers::pi / 180.0;
		const double Elevation = ElevationDegrees * std::numbers::pi / 180.0;
		return {std::cos(Elevation) * std::cos(Azimuth), std::cos(Elevation) * std::sin(Azimuth), std::sin(Elevation)};
	}

	double AngleBetweenDegrees(const Eigen::Vector3d& A, const Eigen::Vector3d& B)
	{
		// An arc cosine of the dot product would lose precision near 0° and 180°; the arc tangent
		// of sine and cosine does not.
		return std::atan2(A.cross(B).norm(), A.dot(B)) * 180.0 / std::numbers::pi;
	}

	std::vector<FSpeakerDirection> GetSpeakerDirections(const std::vector<FDesignSpeaker>& Speakers, std::string& OutError)
	{
		std::vector<FSpeakerDirection> Directions;
		for (int32 Row = 0; Row < static_cast<int32>(Speakers.size()); ++Row)
		{
			const FDesignSpeaker& Speaker = Speakers[Row];
			// Skipped ahead of the checks, so this channel's angles may hold anything.
			if (Speaker.Channel == LowFrequencyChannel)
			{
				continue;
			}
			if (!std::isfinite(Speaker.Azimuth) || !std::isfinite(Speaker.Elevation))
			{
				OutError = "speaker " + std::to_string(Row + 1) + " has a position that is not a finite number";
				return {};
			}
			if (std::abs(Speaker.Elevation) > 90.0)
			{
				// Six significant digits print 95 as "95", where std::to_string would give
				// "95.000000".
				char Elevation[32];
				std::snprintf(Elevation, sizeof(Elevation), "%.6g", Speaker.Elevation);
				OutError = "speaker " + std::to_string(Row + 1) + " has an elevation of " + Elevation + "°, outside -90° to 90°";
				return {};
			}
			const Eigen::Vector3d Direction = DirectionOfDegrees(Speaker.Azimuth, Speaker.Elevation);
			for (const FSpeakerDirection& Other : Directions)
			{
				if (AngleBetweenDegrees(Other.Direction, Direction) < CoincidentDegrees)
				{
					OutError = "speakers " + std::to_string(Other.Row + 1) + " and " + std::to_string(Row + 1)
						+ " stand in the same direction";
					return {};
				}
			}
			// Row is stored because skipping shifts the list: with the low-frequency channel at
			// index 3, layout index 4 becomes entry 3.
			Directions.push_back({Row, Direction});
		}
		if (Directions.empty())
		{
			OutError = "the layout has no speaker with a direction";
		}
		return Directions;
	}
}
