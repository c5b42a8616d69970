/*
 * Computes decoder rows through the same harmonic calculator as the live decode, instead of the
 * double precision harmonics of the other methods. The mix of float and double is deliberate:
 * tidying the casts would change the last digits of the result.
 */
#include "DesignMethods.h"
#include "RealHarmonics.h"
#include "SphericalHarmonicCalculator.h"

#include <cmath>

namespace DecoderDesign
{
	namespace
	{
		constexpr int32 FrontCentreChannel = 2;
		constexpr float DegreesToRadians = 0.017453292f;
		// Pi / 2 rounded to single precision, held as a double. Subtracting the exact polar angle
		// leaves about 4.4e-8, not zero, and that remainder enters every elevation.
		constexpr double HalfPiSingle = 1.5707963705062866;
	}

	Eigen::MatrixXd DesignModuleRows(int Order, const std::vector<FDesignSpeaker>& Speakers)
	{
		const int NumRows = static_cast<int>(Speakers.size());
		const int NumChannels = NumAmbiChannels(Order);
		Eigen::MatrixXd Gains = Eigen::MatrixXd::Zero(NumRows, NumChannels);
		// The unturned listener's angles: azimuth 0 and the polar angle acos(0) of the forward
		// vector, in double; the rows then follow the direct decode's order of operations.
		const double ListenerAzimuth = 0.0;
		const double ListenerPolarAngle = std::acos(0.0);
		// Counts all rows, silent ones included: six speakers give √(1/6), about 0.408.
		const float RowScale = std::sqrt(1.0f / static_cast<float>(NumRows));
		float Row[MaxAmbiChannels];
		for (int Index = 0; Index < NumRows; ++Index)
		{
			const FDesignSpeaker& Speaker = Speakers[Index];
			if (Speaker.Channel == FrontCentreChannel || Speaker.Channel == LowFrequencyChannel)
			{
				continue;
			}
			const float Azimuth = static_cast<float>(Speaker.Azimuth);
			const float Elevation = static_cast<float>(Speaker.Elevation);
			const float AzimuthArg = static_cast<float>((-ListenerAzimuth) - static_cast<double>(Azimuth * DegreesToRadians));
			const float ElevationArg = static_cast<float>(
				(HalfPiSingle - ListenerPolarAngle) + static_cast<double>(Elevation * DegreesToRadians));
			FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(Order, AzimuthArg, ElevationArg, Row);
			for (int Channel = 0; Channel < NumChannels; ++Channel)
			{
				Gains(Index, Channel) = Row[Channel] * RowScale;
			}
		}
		return Gains;
	}
}
