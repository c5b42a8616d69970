#include "AmbisonicsFormat.h"
#include "AmbisonicsSourceMixer.h"

#include <algorithm>
#include <cmath>

namespace SoundFieldRendering
{
	void ComputeSpreadDegreeGains(float SpreadDegrees, int32 Order, float* OutGains)
	{
		Order = std::clamp(Order, 0, MaxAmbisonicOrder);
		if (SpreadDegrees == 0.0f)
		{
			// A point: the expression below gives exactly 1 at every degree; this saves its
			// cosines and square root for every point source of every block.
			std::fill(OutGains, OutGains + Order + 1, 1.0f);
			return;
		}
		const double Width = std::isnan(SpreadDegrees) ? 0.0 : std::clamp(static_cast<double>(SpreadDegrees), 0.0, 360.0);
		const double HalfAngle = Width * (3.14159265358979323846 / 360.0);
		const double X = std::cos(HalfAngle);
		// 1 − cos α without the cancellation of a narrow cap.
		const double OneMinusX = 2.0 * std::sin(0.5 * HalfAngle) * std::sin(0.5 * HalfAngle);

		// Legendre P_0 … P_{Order+1} at x by the three-term recurrence.
		double Legendre[MaxAmbisonicOrder + 2] = {1.0, X};
		for (int32 Degree = 1; Degree <= Order; ++Degree)
		{
			Legendre[Degree + 1] = ((2.0 * Degree + 1.0) * X * Legendre[Degree] - Degree * Legendre[Degree - 1]) / (Degree + 1.0);
		}
		double Gains[MaxAmbisonicOrder + 1] = {1.0};
		double Energy = 1.0;
		for (int32 Degree = 1; Degree <= Order; ++Degree)
		{
			// A cap narrower than about 0.1° in its first-order expansion, 1 − l(l + 1)(1 − x)/4,
			// where the difference of Legendre values would cancel to noise.
			Gains[Degree] = OneMinusX < 1e-7
				? 1.0 - Degree * (Degree + 1.0) * OneMinusX / 4.0
				: (Legendre[Degree - 1] - Legendre[Degree + 1]) / ((2.0 * Degree + 1.0) * OneMinusX);
			Energy += (2.0 * Degree + 1.0) * Gains[Degree] * Gains[Degree];
		}
		const double Correction = std::sqrt(static_cast<double>(NumChannelsOfOrder(Order)) / Energy);
		for (int32 Degree = 0; Degree <= Order; ++Degree)
		{
			OutGains[Degree] = static_cast<float>(Gains[Degree] * Correction);
		}
	}
}
