// Air absorption: the fitted sections against ISO 9613-1, computed here on their own from the
// standard's equations at 20 °C, 50 % relative humidity and 101.325 kPa.
#include "Sources/AirAbsorption.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace SoundFieldRendering;

namespace
{
	// Checks the two filter sections that FAirAbsorptionTable::Lookup returns against an
	// independent evaluation of the standard. IsoAttenuationDbPerMetre gives loss as a positive
	// number per metre, while SectionsDb gives the pair's response, negative for loss, so the
	// reference is negated before the two are compared. The first test ties the reference to
	// printed figures, and the fitting test then rests on it. SampleRate has to be the same in
	// Prepare and in SectionsDb, or the response is read at the wrong frequencies.
	constexpr double SampleRate = 48000.0;
	constexpr double Pi = 3.14159265358979323846;

	// ISO 9613-1: equation (5) for α in dB/m, with the relaxation frequencies of equations (3)
	// and (4) and the molar concentration of water vapour of annex B.
	double IsoAttenuationDbPerMetre(double F)
	{
		const double T = 293.15, T0 = 293.15, T01 = 273.16;
		const double Pa = 101.325, Pr = 101.325;
		const double Hr = 50.0;
		const double PsatOverPr = std::pow(10.0, -6.8346 * std::pow(T01 / T, 1.261) + 4.6151);
		// H is in per cent: the saturation ratio is about 0.0231, so 50 % humidity gives about
		// 1.15. That puts FrO near 35.4 kHz and FrN near 332 Hz.
		const double H = Hr * PsatOverPr / (Pa / Pr);
		const double FrO = (Pa / Pr) * (24.0 + 4.04e4 * H * (0.02 + H) / (0.391 + H));
		const double FrN = (Pa / Pr) * std::pow(T / T0, -0.5) * (9.0 + 280.0 * H * std::exp(-4.170 * (std::pow(T / T0, -1.0 / 3.0) - 1.0)));
		const double Classical = 1.84e-11 * (Pr / Pa) * std::sqrt(T / T0);
		const double Oxygen = 0.01275 * std::exp(-2239.1 / T) / (FrO + F * F / FrO);
		const double Nitrogen = 0.1068 * std::exp(-3352.0 / T) / (FrN + F * F / FrN);
		return 8.686 * F * F * (Classical + std::pow(T / T0, -2.5) * (Oxygen + Nitrogen));
	}

	double SectionsDb(const FFilterSection& First, const FFilterSection& Second, double Frequency)
	{
		const std::complex<double> Z1 = std::polar(1.0, -2.0 * Pi * Frequency / SampleRate);
		std::complex<double> H = 1.0;
		for (const FFilterSection* S : {&First, &Second})
		{
			// The leading denominator coefficient is taken as 1 and A1 and A2 are added, so a
			// section storing them with the opposite sign would be misread. The responses multiply
			// because the sections run in series.
			H *= (double(S->B0) + double(S->B1) * Z1 + double(S->B2) * Z1 * Z1) / (1.0 + double(S->A1) * Z1 + double(S->A2) * Z1 * Z1);
		}
		return 20.0 * std::log10(std::abs(H));
	}

	TEST(AirAbsorption, TheStandardsCoefficientIsThatOfItsTables)
	{
		// ISO 9613-1 table 1, 20 °C, 50 %: dB/km at 1 kHz and 4 kHz (to the table's 3 figures).
		EXPECT_NEAR(IsoAttenuationDbPerMetre(1000.0) * 1000.0, 4.66, 0.01);
		EXPECT_NEAR(IsoAttenuationDbPerMetre(4000.0) * 1000.0, 29.7, 0.05);
		for (double F = 50.0; F < 20000.0; F *= 1.1)
		{
			EXPECT_NEAR(AirAttenuationDbPerMetre(F), IsoAttenuationDbPerMetre(F), 1e-12 + 1e-9 * IsoAttenuationDbPerMetre(F));
		}
	}

	TEST(AirAbsorption, WithinOneDecibelOfTheStandardWhereItIsUnderTwelveAndMonotoneBeyond)
	{
		FAirAbsorptionTable Table;
		Table.Prepare(SampleRate, 100.0);
		int NumChecked = 0;
		// The distances and some between the table's entries.
		for (const double Distance : {1.0, 3.7, 10.0, 23.0, 50.0, 71.0, 100.0})
		{
			FFilterSection First, Second;
			Table.Lookup(Distance, First, Second);
			// Starting from 0 dB also forbids any boost at the first frequency.
			double Last = 0.0;
			// Forty steps to the decade; the factor 1.0001 keeps the 10 kHz point in despite
			// rounding.
			for (double F = 100.0; F <= 10000.0 * 1.0001; F *= std::pow(10.0, 1.0 / 40.0))
			{
				const double Expected = -IsoAttenuationDbPerMetre(F) * Distance;
				const double Actual = SectionsDb(First, Second, F);
				if (-Expected < 12.0)
				{
					EXPECT_NEAR(Actual, Expected, 1.0) << Distance << " m, " << F << " Hz";
					++NumChecked;
				}
				else
				{
					// Past 12 dB only a loss of at least 11 dB is asked for. At 100 m, 10 kHz
					// loses about 16 dB and lands here.
					EXPECT_LE(Actual, -12.0 + 1.0) << Distance << " m, " << F << " Hz";
				}
				EXPECT_LE(Actual, Last + 1e-9) << "rises at " << Distance << " m, " << F << " Hz";
				Last = Actual;
			}
			// Falling on to half the sample rate.
			for (double F = 10000.0; F < 24000.0; F *= 1.01)
			{
				// Last carries over from the sweep above, so the join at 10 kHz is checked as
				// well.
				const double Actual = SectionsDb(First, Second, F);
				EXPECT_LE(Actual, Last + 1e-9) << "rises at " << Distance << " m, " << F << " Hz";
				Last = Actual;
			}
		}
		// Guards against a sweep that compares almost nothing: 7 distances at 81 frequencies give
		// 567 points at most.
		EXPECT_GT(NumChecked, 400);
	}

	TEST(AirAbsorption, DistancesBeyondTheTableUseItsLastEntry)
	{
		FAirAbsorptionTable Table;
		Table.Prepare(SampleRate, 20.0);
		FFilterSection LastA, LastB, FarA, FarB;
		// Entry i stands for 2^(i / StepsPerDoubling) metres, so this asks for exactly the last
		// one.
		Table.Lookup(std::exp2((Table.GetNumEntries() - 1) / double(FAirAbsorptionTable::StepsPerDoubling)), LastA, LastB);
		Table.Lookup(5000.0, FarA, FarB);
		EXPECT_EQ(LastA.A1, FarA.A1);
		EXPECT_EQ(LastB.A2, FarB.A2);
		FFilterSection NearA, NearB;
		Table.Lookup(0.0, NearA, NearB);
		// One metre of air costs about 0.16 dB at 10 kHz, so zero distance may lose about that
		// much but hardly more.
		EXPECT_GT(SectionsDb(NearA, NearB, 10000.0), -0.2);
	}
}
