// Drives the angle options as the command line gives them: up to ten words of arbitrary text
// are checked as numbers, and those accepted become an orientation path (yaw, pitch, roll, their
// end angles) and a pan (azimuth, elevation and their ends). Every accepted value must give a
// finite unit rotation at every point of the turn and a finite, bounded panned signal; a
// refused one must be a reported FProgramError.
#include "OptionValues.h"
#include "ProgramError.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
	// The value of each word that passes the option check, 0 for one that does not.
	std::vector<double> AcceptedValues(const std::string& Text)
	{
		std::vector<double> Values;
		std::istringstream Words(Text);
		std::string Word;
		while (Values.size() < 10 && Words >> Word)
		{
			Values.push_back(CheckNumberText(Word).empty() ? std::strtod(Word.c_str(), nullptr) : 0.0);
		}
		Values.resize(10, 0.0);
		return Values;
	}

	void CheckRotation(const Vy::Math::TQuat<double>& Q)
	{
		const double Norm = Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W;
		if (!std::isfinite(Norm) || std::abs(Norm - 1.0) > 1e-9)
		{
			std::abort();
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size)
{
	const std::vector<double> V = AcceptedValues(std::string(reinterpret_cast<const char*>(Bytes), Size));
	try
	{
		const FOrientationPath Path = MakeOrientationPath(FOrientation{V[0], V[1], V[2]}, FOrientation{V[3], V[4], V[5]});
		for (const double Fraction : {0.0, 1e-9, 0.37, 0.5, 1.0 - 1e-9, 1.0})
		{
			CheckRotation(Path.RotationAt(Fraction));
		}
	}
	catch (const FProgramError&)
	{
	}
	try
	{
		// Elevations as the options allow them: within ±90.
		const double StartElevation = std::abs(V[7]) <= 90.0 ? V[7] : 0.0;
		const double EndElevation = std::abs(V[9]) <= 90.0 ? V[9] : 0.0;
		const FDirectionPath Path = MakeDirectionPath(V[6], StartElevation, V[8], EndElevation);
		FPanner Panner(3);
		AlignedFloatBuffer Mono;
		for (int Frame = 0; Frame < 5; ++Frame)
		{
			Mono.Add(1.0f);
		}
		FAmbisonicsSoundfieldBuffer Packet;
		Panner.Pan(Mono, Path, 0, 5, Packet);
		for (const float Sample : Packet.AudioBuffer)
		{
			// Gains of SN3D harmonics stay within ±1 for a unit signal.
			if (!(std::abs(Sample) <= 1.0f))
			{
				std::abort();
			}
		}
	}
	catch (const FProgramError&)
	{
	}
	return 0;
}
