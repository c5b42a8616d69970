/*
 * Checks number text and turns start and end angles into paths whose values stay finite. The start
 * is reduced to within one turn and the end is rebuilt as that reduced start plus the original
 * distance, so the length and sense of a turn survive. The distance is therefore taken from the
 * unreduced angles.
 */
#include "OptionValues.h"

#include "ProgramError.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
	// The largest azimuth a pan keeps: the blend of two such floats, and their difference, stay
	// finite in float.
	constexpr double MaxPanAzimuth = 1e38;

	std::string Described(double Degrees)
	{
		char Text[32];
		std::snprintf(Text, sizeof(Text), "%.6g", Degrees);
		return Text;
	}

	// End's distance from Start added to the reduced start, or NaN when the distance is not
	// finite.
	double KeepDistance(double Start, double End)
	{
		const double Distance = End - Start;
		return std::isfinite(Distance) ? ReduceDegrees(Start) + Distance : std::nan("");
	}

	double EndAngle(double Start, double End, const char* Option)
	{
		const double Kept = KeepDistance(Start, End);
		if (!std::isfinite(Kept))
		{
			throw FProgramError(std::string(Option) + " " + Described(End) + ": a turn of more than 1.8e308 degrees from "
				+ Described(Start) + " is beyond a double; give the end within that distance of the start");
		}
		return Kept;
	}
}

std::string CheckNumberText(const std::string& Text)
{
	const char* First = Text.c_str();
	char* End = nullptr;
	// strtod sets errno on a range error but does not clear it on success, so an old value must be
	// wiped first.
	errno = 0;
	const double Value = std::strtod(First, &End);
	// strtod skips leading white space by itself, hence the separate search for blanks; End ==
	// First catches text with no number in it.
	if (End == First || *End != '\0' || Text.find_first_of(" \t\n") != std::string::npos)
	{
		return "must be a number (such as 90, -12.5 or 1e-3)";
	}
	// ERANGE also marks underflow, so size decides: 1e-400 passes as a tiny value, 1e400 becomes
	// infinite and is refused.
	if (!std::isfinite(Value) || (errno == ERANGE && std::abs(Value) > 1.0))
	{
		return "must be a finite number, at most 1.8e308 in size";
	}
	return {};
}

double ReduceDegrees(double Degrees)
{
	return std::fmod(Degrees, 360.0);
}

FOrientationPath MakeOrientationPath(const FOrientation& Start, const FOrientation& End)
{
	const FOrientation ReducedStart{ReduceDegrees(Start.Yaw), ReduceDegrees(Start.Pitch), ReduceDegrees(Start.Roll)};
	const FOrientation KeptEnd{EndAngle(Start.Yaw, End.Yaw, "--end-yaw"), EndAngle(Start.Pitch, End.Pitch, "--end-pitch"),
		EndAngle(Start.Roll, End.Roll, "--end-roll")};
	return FOrientationPath{ReducedStart, KeptEnd};
}

FDirectionPath MakeDirectionPath(double StartAzimuth, double StartElevation, double EndAzimuth, double EndElevation)
{
	const double Kept = KeepDistance(StartAzimuth, EndAzimuth);
	// Written as a negated <= so that the NaN from KeepDistance fails too; a plain > would let it
	// through.
	if (!(std::abs(Kept) <= MaxPanAzimuth))
	{
		throw FProgramError("--end-azimuth " + Described(EndAzimuth) + ": a sweep of more than 1e38 degrees from "
			+ Described(StartAzimuth) + " is beyond a float; give the end within that distance of the start");
	}
	return FDirectionPath{FClockwiseDegrees{static_cast<float>(ReduceDegrees(StartAzimuth)), static_cast<float>(StartElevation)},
		FClockwiseDegrees{static_cast<float>(Kept), static_cast<float>(EndElevation)}};
}
