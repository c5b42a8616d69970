/*
 * Sums the squared gains of the speakers as vectors and compares the result with the source
 * direction. A length near 1 means the energy comes from one direction, near 0 that it is spread
 * around.
 */
#include "EnergyVector.h"

#include "AmbisonicsFormat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
	struct FUnitVector
	{
		double X = 0.0; // ahead
		double Y = 0.0; // right
		double Z = 0.0; // up
	};

	FUnitVector VectorOf(double AzimuthDegrees, double ElevationDegrees)
	{
		const double Azimuth = AzimuthDegrees * std::numbers::pi / 180.0;
		const double Elevation = ElevationDegrees * std::numbers::pi / 180.0;
		return FUnitVector{
			std::cos(Elevation) * std::cos(Azimuth), std::cos(Elevation) * std::sin(Azimuth), std::sin(Elevation)};
	}
}

// Gains must hold one value per speaker in layout order, the LFE's included, although that one is
// skipped. Equal gains of 1 at 0 and 90 degrees give a magnitude of 1.414 over a total of 2:
// length 0.707, pointing at 45 degrees, so a source ahead has an error of 45.
FEnergyVector ComputeEnergyVector(const FSpeakerLayout& Layout, const float* Gains, const FDirection& Source)
{
	FUnitVector Energy;
	double TotalEnergy = 0.0;
	for (int32 Speaker = 0; Speaker < Layout.Speakers.Num(); ++Speaker)
	{
		const FSpeakerPositionInfo& Position = Layout.Speakers[Speaker];
		if (Position.Channel == SoundFieldRendering::LowFrequencyChannelId)
		{
			continue;
		}
		const double Power = static_cast<double>(Gains[Speaker]) * Gains[Speaker];
		const FUnitVector Toward = VectorOf(Position.Azimuth, Position.Elevation);
		Energy.X += Power * Toward.X;
		Energy.Y += Power * Toward.Y;
		Energy.Z += Power * Toward.Z;
		TotalEnergy += Power;
	}
	const double Magnitude = std::sqrt(Energy.X * Energy.X + Energy.Y * Energy.Y + Energy.Z * Energy.Z);
	// Silence and exact cancellation both leave no direction, and either would divide by zero
	// below.
	if (TotalEnergy <= 0.0 || Magnitude <= 0.0)
	{
		return FEnergyVector{0.0, std::nan("")};
	}
	const FUnitVector Toward = VectorOf(Source.Azimuth, Source.Elevation);
	const double Cosine = (Energy.X * Toward.X + Energy.Y * Toward.Y + Energy.Z * Toward.Z) / Magnitude;
	return FEnergyVector{Magnitude / TotalEnergy, std::acos(std::clamp(Cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi};
}
