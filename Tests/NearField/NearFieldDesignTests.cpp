// The near-field sections against Daniel's closed form, evaluated here from its sum in double.
#include "AmbisonicsFormat.h"
#include "AmbisonicsNearField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

using namespace SoundFieldRendering;

namespace
{
	using FComplex = std::complex<double>;
	constexpr double SampleRate = 48000.0;
	constexpr double Pi = 3.14159265358979323846;
	constexpr double Infinity = std::numeric_limits<double>::infinity();

	// F_l(x) = Σ_{n=0..l} (l+n)! / ((l−n)! n!) · (−j / 2x)^n, and 1 for x = ∞.
	FComplex DanielPolynomial(int Degree, double X)
	{
		// Returned early because the source at infinity makes x infinite, and the limit is exact:
		// every term but n = 0 vanishes.
		if (std::isinf(X))
		{
			return 1.0;
		}
		FComplex Sum = 0.0;
		FComplex Power = 1.0;
		for (int N = 0; N <= Degree; ++N)
		{
			// tgamma(n + 1) is n!, so the quotient is (l+n)! / ((l−n)! n!). For degree 1 the terms
			// are 1 and 2 · (−j / 2x), which gives 1 − j/x.
			Sum += std::tgamma(Degree + N + 1.0) / (std::tgamma(Degree - N + 1.0) * std::tgamma(N + 1.0)) * Power;
			Power *= FComplex(0.0, -1.0 / (2.0 * X));
		}
		return Sum;
	}

	double ClosedFormDb(int Degree, double Frequency, double Distance, double Radius)
	{
		// The wave number k; the response is F_l(kr) / F_l(kR), so equal distance and radius give
		// 0 dB at every frequency. The frequency must be above 0, since the polynomial divides by
		// x.
		const double K = 2.0 * Pi * Frequency / SpeedOfSound;
		return 20.0 * std::log10(std::abs(DanielPolynomial(Degree, K * Distance) / DanielPolynomial(Degree, K * Radius)));
	}

	double SectionsDb(const FNearFieldSections& Sections, double Frequency)
	{
		// z^-1 on the unit circle at this frequency. The cascade's response is the product of its
		// sections' responses, each with a leading denominator coefficient of 1.
		const FComplex Z1 = std::polar(1.0, -2.0 * Pi * Frequency / SampleRate);
		FComplex H = 1.0;
		for (int Index = 0; Index < Sections.NumSections; ++Index)
		{
			const FFilterSection& S = Sections.Sections[Index];
			H *= (double(S.B0) + double(S.B1) * Z1 + double(S.B2) * Z1 * Z1)
				/ (1.0 + double(S.A1) * Z1 + double(S.A2) * Z1 * Z1);
		}
		return 20.0 * std::log10(std::abs(H));
	}

	// Log-spaced from 20 Hz to 20 kHz, 24 a decade.
	template <typename FCallback>
	void ForEachFrequency(FCallback Callback)
	{
		// The last step, 72, is 72 / 24 = 3 decades above 20 Hz, which is 20 kHz; both ends are
		// included, so there are 73 frequencies.
		for (int Step = 0; Step <= 72; ++Step)
		{
			Callback(20.0 * std::pow(10.0, Step / 24.0));
		}
	}

	struct FDistanceCase
	{
		double Distance;
		double Radius;
	};

	TEST(NearFieldDesign, EveryDegreeMatchesTheClosedFormForSourcesOutsideTheRadius)
	{
		const FDistanceCase Cases[] = {{1.0, 1.0}, {2.0, 1.0}, {2.0, 2.0}, {3.0, 2.0}, {10.0, 2.0}, {100.0, 2.0},
			{1.5, 0.5}, {5.0, 4.0}, {Infinity, 2.0}, {Infinity, 1.0}};
		// Counts the comparisons really made, because the −80 dB condition below could otherwise
		// skip nearly all of them unnoticed.
		int NumChecked = 0;
		for (const FDistanceCase& Case : Cases)
		{
			for (int Degree = 1; Degree <= MaxAmbisonicOrder; ++Degree)
			{
				FNearFieldSections Sections;
				ASSERT_TRUE(DesignNearFieldSections(Degree, Case.Distance, Case.Radius, SampleRate, Sections));
				// A second-order section covers two degrees, rounded up: degree 3 takes 2 sections
				// and degree 5 takes 3.
				EXPECT_EQ(Sections.NumSections, (Degree + 1) / 2);
				ForEachFrequency([&](double Frequency) {
					const double Expected = ClosedFormDb(Degree, Frequency, Case.Distance, Case.Radius);
					// A plane wave's compensation falls far below audibility at the lowest
					// frequencies; it is held to 0.1 dB down to −80 dB.
					if (Expected > -80.0)
					{
						EXPECT_NEAR(SectionsDb(Sections, Frequency), Expected, 0.1)
							<< "degree " << Degree << ", r " << Case.Distance << ", R " << Case.Radius << ", "
							<< Frequency << " Hz";
						++NumChecked;
					}
				});
			}
		}
		EXPECT_GT(NumChecked, 3000);
	}

	TEST(NearFieldDesign, SourcesInsideTheRadiusBoostLowFrequenciesUpToTheCap)
	{
		for (int Degree = 1; Degree <= MaxAmbisonicOrder; ++Degree)
		{
			// Within the cap: Daniel's response, a boost of (R/r)^l at 0 Hz.
			const double Radius = 2.0;
			// Solves 20 · l · log10(R / r) = cap − 3 dB for r, so each degree sits 3 dB under the
			// cap at 0 Hz. As an example, a boost of 20 dB at degree 2 would put r at 2 · 10^−0.5,
			// about 0.63.
			const double Inside = Radius * std::pow(10.0, -(MaxNearFieldBoostDb - 3.0) / (20.0 * Degree));
			FNearFieldSections Sections;
			ASSERT_TRUE(DesignNearFieldSections(Degree, Inside, Radius, SampleRate, Sections));
			ForEachFrequency([&](double Frequency) {
				EXPECT_NEAR(SectionsDb(Sections, Frequency), ClosedFormDb(Degree, Frequency, Inside, Radius), 0.1)
					<< "degree " << Degree << ", " << Frequency << " Hz";
			});
			// Much closer, down to the centre: bounded by the cap, which the lowest frequencies reach.
			for (const double Distance : {Radius / 50.0, 1e-9})
			{
				ASSERT_TRUE(DesignNearFieldSections(Degree, Distance, Radius, SampleRate, Sections));
				double Largest = -Infinity;
				// Sweeps from 1 Hz in steps of 2 % to just below half the sample rate. It starts
				// lower than ForEachFrequency because the boost is largest towards 0 Hz.
				for (double Frequency = 1.0; Frequency < 24000.0; Frequency *= 1.02)
				{
					Largest = std::max(Largest, SectionsDb(Sections, Frequency));
				}
				EXPECT_LE(Largest, MaxNearFieldBoostDb + 0.01) << "degree " << Degree << ", r " << Distance;
				// The lower bound matters as much as the upper one: a design that merely stayed
				// quiet would pass the first check alone.
				EXPECT_GE(Largest, MaxNearFieldBoostDb - 0.1) << "degree " << Degree << ", r " << Distance;
			}
		}
	}

	TEST(NearFieldDesign, DegreeZeroHasNoSectionsAndBadArgumentsNone)
	{
		FNearFieldSections Sections;
		// Degree 0 is a success with nothing to filter, since F_0 is 1 at any distance; the count
		// of 0 alone does not mean a refusal.
		EXPECT_TRUE(DesignNearFieldSections(0, 1.0, 2.0, SampleRate, Sections));
		EXPECT_EQ(Sections.NumSections, 0);
		const double NaN = std::numeric_limits<double>::quiet_NaN();
		struct FBad
		{
			int Degree;
			double Distance, Radius, Rate;
		};
		// Degrees outside the range, then distances, radii and rates that are NaN, zero or
		// negative. An infinite radius is refused although an infinite distance is a valid plane
		// wave.
		const FBad Bad[] = {{6, 1.0, 2.0, SampleRate}, {-1, 1.0, 2.0, SampleRate}, {1, NaN, 2.0, SampleRate},
			{1, 0.0, 2.0, SampleRate}, {1, -1.0, 2.0, SampleRate}, {1, 1.0, Infinity, SampleRate},
			{1, 1.0, 0.0, SampleRate}, {1, 1.0, NaN, SampleRate}, {1, 1.0, 2.0, 0.0}, {1, 1.0, 2.0, NaN}};
		for (const FBad& Case : Bad)
		{
			// Set to 2 so that the 0 expected below can only come from the refused call.
			Sections.NumSections = 2;
			EXPECT_FALSE(DesignNearFieldSections(Case.Degree, Case.Distance, Case.Radius, Case.Rate, Sections))
				<< Case.Degree << " " << Case.Distance << " " << Case.Radius << " " << Case.Rate;
			EXPECT_EQ(Sections.NumSections, 0);
		}
	}
}
