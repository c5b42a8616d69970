// Spread: the cap's per-degree gains against its Legendre coefficients integrated numerically,
// energy on a t-design across widths, and 360° as W alone.
#include "AmbisonicsFormat.h"
#include "AmbisonicsSourceMixer.h"
#include "DecoderDesign.h"
#include "SphericalHarmonicsClosedForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace SoundFieldRendering;

namespace
{
	// Checks ComputeSpreadDegreeGains in three ways. CapCoefficient integrates the expected gain
	// of each degree, the second test decodes a source to a ring of directions all round the
	// sphere and sums the energy, and the last pins the two extremes, a point and a whole sphere.
	// Widths are full angles in degrees, while CapCoefficient takes half the angle in radians.
	constexpr double Pi = 3.14159265358979323846;

	double Legendre(int Degree, double X)
	{
		return TestSupport::AssociatedLegendre(Degree, 0, X);
	}

	// The cap's coefficient of degree l over its area, ∫_{cos α}^{1} P_l(t) dt / (1 − cos α), by
	// Simpson's rule (exact to far below 1e-6 for these polynomials).
	double CapCoefficient(int Degree, double HalfAngle)
	{
		const double Low = std::cos(HalfAngle);
		if (1.0 - Low < 1e-12)
		{
			// The quotient tends to 0 / 0 as the cap shrinks, and its limit is P_l(1) = 1. Width
			// 1e-4 also ends here, as 1 - cos is then about 3.8e-13.
			return 1.0;
		}
		// Simpson's rule needs an even number of steps.
		const int Steps = 2000;
		const double Step = (1.0 - Low) / Steps;
		double Sum = Legendre(Degree, Low) + Legendre(Degree, 1.0);
		for (int I = 1; I < Steps; ++I)
		{
			Sum += (I % 2 ? 4.0 : 2.0) * Legendre(Degree, Low + I * Step);
		}
		return Sum * Step / 3.0 / (1.0 - Low);
	}

	const float Widths[] = {0.0f, 1e-4f, 0.5f, 10.0f, 45.0f, 90.0f, 120.0f, 180.0f, 250.0f, 300.0f, 359.0f, 360.0f};

	TEST(SpreadGains, DegreeGainsAreTheCapsLegendreCoefficientsEnergyCorrected)
	{
		for (int Order = 0; Order <= MaxAmbisonicOrder; ++Order)
		{
			for (const float Width : Widths)
			{
				std::vector<double> Cap(Order + 1);
				double Energy = 0.0;
				for (int Degree = 0; Degree <= Order; ++Degree)
				{
					// Dividing by 360 halves the angle as well as converting it: 90° becomes π /
					// 4.
					Cap[Degree] = CapCoefficient(Degree, Width * Pi / 360.0);
					Energy += (2.0 * Degree + 1.0) * Cap[Degree] * Cap[Degree];
				}
				// Brings the weighted energy back to that of a point, Σ (2l + 1) = (Order + 1)². A
				// point gives a correction of 1; a whole sphere keeps only degree 0, so at order 5
				// it gives 6.
				const double Correction = (Order + 1.0) / std::sqrt(Energy);
				float Gains[6];
				ComputeSpreadDegreeGains(Width, Order, Gains);
				for (int Degree = 0; Degree <= Order; ++Degree)
				{
					// Dividing the correction out applies the tolerance to the coefficient itself,
					// not to a value up to 6 times larger.
					EXPECT_NEAR(Gains[Degree] / Correction, Cap[Degree], 1e-6)
						<< "order " << Order << ", width " << Width << ", degree " << Degree;
				}
			}
		}
	}

	TEST(SpreadGains, DecodedEnergyOnATDesignStaysWithinATenthOfADecibel)
	{
		// A sampling decoder on a 240-point design of degree 12 (≥ 2 · 5): speaker j gets
		// (1/L) Σ_l (2l + 1) Σ_m Y_lm(speaker j) · bus channel (l, m), SN3D.
		const std::vector<FDesignSpeaker> Design = MakeSphericalDesignLayout(240, 12);
		ASSERT_FALSE(Design.empty());
		for (int Order = 1; Order <= MaxAmbisonicOrder; ++Order)
		{
			double Reference = 0.0;
			for (const float Width : Widths)
			{
				float DegreeGains[6];
				ComputeSpreadDegreeGains(Width, Order, DegreeGains);
				const std::vector<double> Source = TestSupport::Sn3dGains(Order, 0.3, 0.2);
				double Energy = 0.0;
				for (const FDesignSpeaker& Speaker : Design)
				{
					const std::vector<double> Y = TestSupport::Sn3dGains(
						Order, -Speaker.Azimuth * Pi / 180.0, Speaker.Elevation * Pi / 180.0);
					double Feed = 0.0;
					for (int Channel = 0; Channel < NumChannelsOfOrder(Order); ++Channel)
					{
						// Channels 4 to 8, for example, all give degree 2.
						const int Degree = static_cast<int>(std::sqrt(double(Channel)));
						Feed += (2.0 * Degree + 1.0) * Y[Channel] * DegreeGains[Degree] * Source[Channel];
					}
					Energy += (Feed / Design.size()) * (Feed / Design.size());
				}
				const double Db = 10.0 * std::log10(Energy);
				// Widths has to begin with 0, or the first comparison would be made against the
				// initial 0 dB.
				if (Width == 0.0f)
				{
					Reference = Db;
				}
				EXPECT_NEAR(Db, Reference, 0.1) << "order " << Order << ", width " << Width;
			}
		}
	}

	TEST(SpreadGains, AWholeSphereIsTheOmnidirectionalChannelAlone)
	{
		for (int Order = 0; Order <= MaxAmbisonicOrder; ++Order)
		{
			float Gains[6];
			ComputeSpreadDegreeGains(360.0f, Order, Gains);
			EXPECT_FLOAT_EQ(Gains[0], Order + 1.0f);
			for (int Degree = 1; Degree <= Order; ++Degree)
			{
				// Exactly zero is required, so a remainder from rounding in cos(π) would fail.
				EXPECT_EQ(Gains[Degree], 0.0f) << "order " << Order << ", degree " << Degree;
			}
			// Overwrites the whole-sphere gains, and a point must then give exactly 1 in each
			// degree.
			ComputeSpreadDegreeGains(0.0f, Order, Gains);
			for (int Degree = 0; Degree <= Order; ++Degree)
			{
				EXPECT_EQ(Gains[Degree], 1.0f) << "a point, order " << Order << ", degree " << Degree;
			}
		}
	}
}
