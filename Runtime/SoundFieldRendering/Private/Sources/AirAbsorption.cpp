/*
 * Works out how strongly air dulls sound over a distance and turns that into a pair of filter
 * sections for a given distance. Prepare samples the attenuation curve at fixed frequencies, then
 * walks the distance grid upwards, handing each entry's fitted parameters to the next fit as its
 * start. Minimise searches by calling Cost, which gets its coefficients from ToCoefficients and
 * rejects unusable ones. Lookup only blends two stored entries, so Prepare must have run first.
 */
#include "Sources/AirAbsorption.h"

#include <algorithm>
#include <cmath>

namespace SoundFieldRendering
{
	double AirAttenuationDbPerMetre(double Frequency)
	{
		// ISO 9613-1, equations (3) to (5) and annex B: T = 293.15 K, hr = 50 %, pa = pr.
		constexpr double Temperature = 293.15;
		constexpr double ReferenceTemperature = 293.15;
		constexpr double TriplePoint = 273.16;
		constexpr double RelativeHumidity = 50.0;
		const double SaturationExponent = -6.8346 * std::pow(TriplePoint / Temperature, 1.261) + 4.6151;
		const double Humidity = RelativeHumidity * std::pow(10.0, SaturationExponent);
		// Exactly 1 at these temperatures, so every power of it below is 1 and the exponential in
		// the nitrogen term is 1 too. With a humidity of about 1.15, the relaxation frequencies
		// come to roughly 35400 Hz for oxygen and 332 Hz for nitrogen.
		const double TemperatureRatio = Temperature / ReferenceTemperature;
		const double OxygenRelaxation = 24.0 + 4.04e4 * Humidity * (0.02 + Humidity) / (0.391 + Humidity);
		const double NitrogenRelaxation = std::pow(TemperatureRatio, -0.5)
			* (9.0 + 280.0 * Humidity * std::exp(-4.170 * (std::pow(TemperatureRatio, -1.0 / 3.0) - 1.0)));
		const double F2 = Frequency * Frequency;
		return 8.686 * F2
			* (1.84e-11 * std::pow(TemperatureRatio, 0.5)
				+ std::pow(TemperatureRatio, -2.5)
					* (0.01275 * std::exp(-2239.1 / Temperature) / (OxygenRelaxation + F2 / OxygenRelaxation)
						+ 0.1068 * std::exp(-3352.0 / Temperature) / (NitrogenRelaxation + F2 / NitrogenRelaxation)));
	}

	namespace
	{
		constexpr int32 NumFitFrequencies = 41; // 100 Hz to 10 kHz, 20 a decade
		constexpr double LimitDb = 12.0;
		constexpr double Pi = 3.14159265358979323846;

		// The fit's parameters: per section the pole centre m = exp(−e^v) and the spread δ = w/1000,
		// a1 = −2m, a2 = m² − δ (real poles for δ > 0, complex ones below).
		struct FParameters
		{
			double Values[4];
		};

		// On false the outputs may be partly written, so callers must not use them. Any finite v
		// gives a centre between 0 and 1, and a spread of 0 then passes: the monotone test becomes
		// −2m(1 − m)² ≤ 0.
		bool ToCoefficients(const FParameters& P, double* A1, double* A2)
		{
			for (int32 Section = 0; Section < 2; ++Section)
			{
				const double Centre = std::exp(-std::exp(P.Values[2 * Section]));
				A1[Section] = -2.0 * Centre;
				A2[Section] = Centre * Centre - P.Values[2 * Section + 1] * 1e-3;
				const bool bStable = std::abs(A2[Section]) < 1.0 && std::abs(A1[Section]) < 1.0 + A2[Section];
				const bool bMonotone = A1[Section] * (1.0 + A2[Section]) + 4.0 * std::abs(A2[Section]) <= 0.0;
				if (!bStable || !bMonotone)
				{
					return false;
				}
			}
			return true;
		}

		struct FFitTarget
		{
			double Cosine[NumFitFrequencies];               // cos ω
			double AttenuationDb[NumFitFrequencies];       // for the distance fitted
		};

		double Cost(const FParameters& P, const FFitTarget& Target)
		{
			double A1[2];
			double A2[2];
			if (!ToCoefficients(P, A1, A2))
			{
				// Far above a real error sum yet finite, so the search can still order rejected
				// points against good ones.
				return 1e300;
			}
			double Sum = 0.0;
			for (int32 Index = 0; Index < NumFitFrequencies; ++Index)
			{
				// |1 + a1·e^{−jω} + a2·e^{−2jω}|² = 1 + a1² + a2² + 2·a1·(1 + a2)·cos ω + 2·a2·cos 2ω.
				const double C = Target.Cosine[Index];
				double Power = 1.0;
				for (int32 Section = 0; Section < 2; ++Section)
				{
					const double Gain = 1.0 + A1[Section] + A2[Section];
					// cos 2ω is taken as 2·cos² ω − 1, so the target needs only one cosine per
					// frequency.
					const double Denominator = 1.0 + A1[Section] * A1[Section] + A2[Section] * A2[Section]
						+ 2.0 * A1[Section] * (1.0 + A2[Section]) * C + 2.0 * A2[Section] * (2.0 * C * C - 1.0);
					Power *= Gain * Gain / Denominator;
				}
				const double Db = 10.0 * std::log10(Power);
				const double Wanted = Target.AttenuationDb[Index];
				// Db is negative and Wanted positive, so their sum is the error. With 5 wanted and
				// −4 reached, it is 1. With 30 wanted, only the 12 dB floor counts: −15 costs
				// nothing and −10 costs 2.
				const double Error = Wanted < LimitDb ? Db + Wanted : std::max(0.0, Db + LimitDb);
				// The fourth power makes one large miss dearer than several small ones: 2 dB
				// counts 16 times as much as 1 dB.
				Sum += (Error * Error) * (Error * Error);
			}
			return Sum;
		}

		// Nelder–Mead with the usual coefficients (reflection 1, expansion 2, contraction and
		// shrink 1/2) from Start with steps of 0.5.
		FParameters Minimise(const FParameters& Start, const FFitTarget& Target, int32 NumIterations)
		{
			constexpr int32 N = 4;
			FParameters Points[N + 1];
			double Costs[N + 1];
			for (int32 Point = 0; Point <= N; ++Point)
			{
				Points[Point] = Start;
				if (Point > 0)
				{
					Points[Point].Values[Point - 1] += 0.5;
				}
				Costs[Point] = Cost(Points[Point], Target);
			}
			auto Along = [](const FParameters& From, const FParameters& To, double Fraction) {
				FParameters Result;
				for (int32 I = 0; I < N; ++I)
				{
					Result.Values[I] = From.Values[I] + Fraction * (To.Values[I] - From.Values[I]);
				}
				return Result;
			};
			for (int32 Iteration = 0; Iteration < NumIterations; ++Iteration)
			{
				// Sort best first (insertion sort of five).
				for (int32 I = 1; I <= N; ++I)
				{
					for (int32 J = I; J > 0 && Costs[J] < Costs[J - 1]; --J)
					{
						std::swap(Costs[J], Costs[J - 1]);
						std::swap(Points[J], Points[J - 1]);
					}
				}
				// The mean of the four best points; the worst, at N, is left out because it is the
				// one to be replaced.
				FParameters Centroid{};
				for (int32 Point = 0; Point < N; ++Point)
				{
					for (int32 I = 0; I < N; ++I)
					{
						Centroid.Values[I] += Points[Point].Values[I] / N;
					}
				}
				// A negative fraction steps away from the worst point. In one dimension, with the
				// centroid at 2 and the worst at 5, reflection gives −1, expansion −4 and the
				// contraction below 3.5.
				const FParameters Reflected = Along(Centroid, Points[N], -1.0);
				const double ReflectedCost = Cost(Reflected, Target);
				if (ReflectedCost < Costs[0])
				{
					const FParameters Expanded = Along(Centroid, Points[N], -2.0);
					const double ExpandedCost = Cost(Expanded, Target);
					Points[N] = ExpandedCost < ReflectedCost ? Expanded : Reflected;
					Costs[N] = std::min(ExpandedCost, ReflectedCost);
				}
				else if (ReflectedCost < Costs[N - 1])
				{
					Points[N] = Reflected;
					Costs[N] = ReflectedCost;
				}
				else
				{
					// Contraction is always towards the old worst point, and the reflected point
					// is dropped even if it beat that one.
					const FParameters Contracted = Along(Centroid, Points[N], 0.5);
					const double ContractedCost = Cost(Contracted, Target);
					if (ContractedCost < Costs[N])
					{
						Points[N] = Contracted;
						Costs[N] = ContractedCost;
					}
					else
					{
						// Shrinking leaves point 0 in place, so the lowest cost found so far is
						// never lost.
						for (int32 Point = 1; Point <= N; ++Point)
						{
							Points[Point] = Along(Points[0], Points[Point], 0.5);
							Costs[Point] = Cost(Points[Point], Target);
						}
					}
				}
			}
			// The last iteration may have changed points after its sort, so the best one has to be
			// searched for again.
			int32 Best = 0;
			for (int32 Point = 1; Point <= N; ++Point)
			{
				Best = Costs[Point] < Costs[Best] ? Point : Best;
			}
			return Points[Best];
		}

		FFilterSection AllPoleSection(double A1, double A2)
		{
			FFilterSection Section;
			// Summed in double before rounding: with poles near 1 the terms almost cancel, and
			// this sum sets the gain of 1 at 0 Hz.
			Section.B0 = static_cast<float>(1.0 + A1 + A2);
			Section.A1 = static_cast<float>(A1);
			Section.A2 = static_cast<float>(A2);
			return Section;
		}
	}

	void FAirAbsorptionTable::Prepare(double SampleRate, double MaxDistance)
	{
		// NaN is replaced first because clamp would let it through.
		const double Largest = std::clamp(std::isnan(MaxDistance) ? 1.0 : MaxDistance, 1.0, 32768.0);
		// 100 m gives ceil(53.15) + 1 = 55 entries, and the upper limit of 32768 m gives 121,
		// within MaxEntries. The 1e-9 keeps rounding in the logarithm from adding an entry at
		// exact grid distances such as 8 m, which needs 25.
		NumEntries = std::min(MaxEntries,
			static_cast<int32>(std::ceil(std::log2(Largest) * StepsPerDoubling - 1e-9)) + 1);
		// Lookup reads a pair of neighbours, so even a 1 m table needs two entries.
		NumEntries = std::max(NumEntries, 2);

		FFitTarget Target;
		double Frequencies[NumFitFrequencies];
		for (int32 Index = 0; Index < NumFitFrequencies; ++Index)
		{
			Frequencies[Index] = 100.0 * std::pow(10.0, Index / 20.0);
			Target.Cosine[Index] = std::cos(2.0 * Pi * Frequencies[Index] / SampleRate);
		}
		// The start: both sections' poles near 20 kHz, as real pairs close together.
		FParameters Parameters{{std::log(2.0 * Pi * 20000.0 / SampleRate), 0.0, std::log(2.0 * Pi * 20000.0 / SampleRate), 0.0}};
		for (int32 Entry = 0; Entry < NumEntries; ++Entry)
		{
			const double Distance = std::exp2(static_cast<double>(Entry) / StepsPerDoubling);
			for (int32 Index = 0; Index < NumFitFrequencies; ++Index)
			{
				Target.AttenuationDb[Index] = AirAttenuationDbPerMetre(Frequencies[Index]) * Distance;
			}
			// The first fit starts from a rough guess and gets more iterations; later ones start
			// from the neighbouring distance's result, so the entries must be fitted in order.
			Parameters = Minimise(Parameters, Target, Entry == 0 ? 2000 : 300);
			// The result needs no check: the first start has zero spread and is accepted, and
			// Minimise returns a point no costlier than its start.
			ToCoefficients(Parameters, Entries[Entry].A1, Entries[Entry].A2);
		}
	}

	void FAirAbsorptionTable::Lookup(double Distance, FFilterSection& First, FFilterSection& Second) const
	{
		// 3 m gives log2(3) · 8 ≈ 12.68, so entries 12 and 13 are blended with a fraction of 0.68.
		const double Position = std::clamp(std::log2(std::max(Distance, 1.0)) * StepsPerDoubling, 0.0,
			static_cast<double>(NumEntries - 1));
		// At the far end Position equals NumEntries − 1; holding Lower one below that keeps Lower
		// + 1 inside the table, with a fraction of 1.
		const int32 Lower = std::min(static_cast<int32>(Position), NumEntries - 2);
		const double Fraction = Position - Lower;
		const FEntry& Low = Entries[Lower];
		const FEntry& High = Entries[Lower + 1];
		double A1[2];
		double A2[2];
		for (int32 Section = 0; Section < 2; ++Section)
		{
			// The stability triangle is convex, so a blend of two stable coefficient pairs is
			// stable as well.
			A1[Section] = Low.A1[Section] + Fraction * (High.A1[Section] - Low.A1[Section]);
			A2[Section] = Low.A2[Section] + Fraction * (High.A2[Section] - Low.A2[Section]);
		}
		First = AllPoleSection(A1[0], A2[0]);
		Second = AllPoleSection(A1[1], A2[1]);
	}
}
