/*
 * Counts the directions at each elevation, gives each ring its band of the sphere, then hands
 * every direction an equal part of its ring's area, in input order.
 */
#include "SphericalQuadrature.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace
{
	constexpr double RadiansPerDegree = std::numbers::pi / 180.0;

	// Whole hundredths of a degree let elevations that differ by float noise share a ring: 29.999
	// and 30.001 both give 3000.
	long RingKey(float Elevation)
	{
		return std::lround(static_cast<double>(Elevation) * 100.0);
	}
}

std::vector<double> ComputeRingQuadratureWeights(const std::vector<FCounterClockwiseDegrees>& Directions)
{
	std::map<long, int> RingSizes;
	for (const FCounterClockwiseDegrees& Direction : Directions)
	{
		++RingSizes[RingKey(Direction.Elevation)];
	}
	std::vector<double> Elevations;
	for (const auto& [Key, Size] : RingSizes)
	{
		Elevations.push_back(std::clamp(static_cast<double>(Key) / 100.0, -90.0, 90.0));
	}
	const std::size_t NumRings = Elevations.size();
	std::map<long, double> RingWeights;
	std::size_t Ring = 0;
	for (const auto& [Key, Size] : RingSizes)
	{
		const double Elevation = Elevations[Ring];
		// The map runs in ascending key order, so Ring - 1 is the next ring down. With rings at
		// -30, 0 and 30 the lowest borrows the gap above it and spans -45 to -15; a lone ring at 0
		// spans -90 to 90.
		const double BelowGap = Ring > 0 ? Elevation - Elevations[Ring - 1] : (NumRings > 1 ? Elevations[1] - Elevation : 180.0);
		const double AboveGap = Ring + 1 < NumRings ? Elevations[Ring + 1] - Elevation : BelowGap;
		const double Lower = std::max(-90.0, Elevation - 0.5 * BelowGap);
		const double Upper = std::min(90.0, Elevation + 0.5 * AboveGap);
		const double Area = 2.0 * std::numbers::pi * (std::sin(Upper * RadiansPerDegree) - std::sin(Lower * RadiansPerDegree));
		RingWeights[Key] = Area / Size;
		++Ring;
	}
	std::vector<double> Weights;
	Weights.reserve(Directions.size());
	for (const FCounterClockwiseDegrees& Direction : Directions)
	{
		Weights.push_back(RingWeights[RingKey(Direction.Elevation)]);
	}
	return Weights;
}
