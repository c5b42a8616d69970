// The quality measures on cases with known answers, then the designs measured against the KEMAR
// set with generous bounds: the table in docs/Binaural.md, held.
#include "BinauralFilterDesign.h"
#include "BinauralQuality.h"
#include "BinauralTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
	using BinauralTest::Kemar;

	// Every 5th of the 710 directions: 142 of them.
	constexpr int32 Stride = 5;

	// Copies both ears' taps for one direction, ear 0 being left and ear 1 right, so that callers
	// may alter them without touching the shared set.
	FEarResponses Measured(const FHrtfSet& Set, int32 Direction)
	{
		const float* Left = Set.GetImpulseResponse(Direction, 0);
		const float* Right = Set.GetImpulseResponse(Direction, 1);
		return {std::vector<float>(Left, Left + Set.NumTaps), std::vector<float>(Right, Right + Set.NumTaps)};
	}

	TEST(BinauralQualityMeasures, TheMeasuredResponsesThemselvesHaveNoError)
	{
		const FBinauralErrors Errors = MeasureBinauralErrors(Kemar(), [](int32 Direction) { return Measured(Kemar(), Direction); }, Stride);
		// The zeros below mean something only if enough directions were measured.
		EXPECT_GE(Errors.NumDirections, 100);
		EXPECT_EQ(Errors.ItdMicroseconds, 0.0);
		EXPECT_EQ(Errors.IldDb, 0.0);
		EXPECT_EQ(Errors.SpectrumDb, 0.0);
	}

	TEST(BinauralQualityMeasures, KnownDelaysAndGainsGiveTheirErrors)
	{
		// The right ear 10 samples later and the left one twice as loud: an ITD error of
		// 10 / 48 kHz, an ILD error of 20·log10(2) in every band and a spectral error of half
		// that (one ear right, one 6.02 dB off). A common delay changes nothing.
		constexpr int32 Delay = 10;
		const FBinauralErrors Errors = MeasureBinauralErrors(Kemar(), [](int32 Direction) {
			FEarResponses Responses = Measured(Kemar(), Direction);
			for (float& Tap : Responses.Left)
			{
				Tap *= 2.0f;
			}
			// Seven zeros go before both ears and ten more before the right, so the ears end up
			// with different lengths, NumTaps + 7 and NumTaps + 17. The expected ITD error is 10 /
			// 48000 s ≈ 208.3 µs.
			Responses.Left.insert(Responses.Left.begin(), 7, 0.0f);
			Responses.Right.insert(Responses.Right.begin(), 7 + Delay, 0.0f);
			return Responses;
		}, Stride);
		const double Doubling = 20.0 * std::log10(2.0);
		EXPECT_NEAR(Errors.ItdMicroseconds, Delay / 48000.0 * 1e6, 1.0);
		for (const double Band : Errors.IldPerOctaveDb)
		{
			EXPECT_NEAR(Band, Doubling, 1e-3);
		}
		EXPECT_NEAR(Errors.SpectrumDb, Doubling / 2.0, 1e-3);
	}

	// Upper limits, themselves excluded, on the errors of one design at one order.
	struct FDesignBounds
	{
		int32 Order;
		EBinauralDesign Method;
		double ItdMicroseconds;
		double IldDb;
		double SpectrumDb;
	};

	// About 1.5 times what the table shows.
	constexpr FDesignBounds Bounds[] = {
		{1, EBinauralDesign::LeastSquares, 140, 5.0, 9.0},
		{3, EBinauralDesign::LeastSquares, 20, 4.0, 7.0},
		{5, EBinauralDesign::LeastSquares, 11, 3.0, 5.0},
		{1, EBinauralDesign::MagnitudeLeastSquares, 150, 3.0, 3.0},
		{3, EBinauralDesign::MagnitudeLeastSquares, 25, 1.6, 1.7},
		{5, EBinauralDesign::MagnitudeLeastSquares, 12, 1.2, 1.2},
	};

	// Designs and measures each pair of order and method once, then answers from the map, so tests
	// may ask in any order. The returned reference stays valid as later results are added, because
	// std::map does not move its elements. A failed design is reported at its first request only,
	// and its result is kept all the same.
	const FBinauralErrors& Measure(int32 Order, EBinauralDesign Method)
	{
		static std::map<std::pair<int32, EBinauralDesign>, FBinauralErrors> Measured;
		const auto Key = std::pair(Order, Method);
		if (!Measured.contains(Key))
		{
			FBinauralDesignOptions Options;
			Options.Order = Order;
			Options.Method = Method;
			FBinauralFilters Filters;
			std::string Error;
			EXPECT_TRUE(DesignBinauralFilters(Kemar(), Options, Filters, Error)) << Error;
			Measured[Key] = MeasureBinauralErrors(Kemar(), MakeDecoderPointSourceRenderer(Kemar(), Filters), Stride);
		}
		return Measured[Key];
	}

	TEST(BinauralQuality, EachDesignStaysWithinItsBounds)
	{
		int32 Ran = 0;
		for (const FDesignBounds& Bound : Bounds)
		{
			const FBinauralErrors& Errors = Measure(Bound.Order, Bound.Method);
			EXPECT_LT(Errors.ItdMicroseconds, Bound.ItdMicroseconds) << Bound.Order;
			EXPECT_LT(Errors.IldDb, Bound.IldDb) << Bound.Order;
			EXPECT_LT(Errors.SpectrumDb, Bound.SpectrumDb) << Bound.Order;
			++Ran;
		}
		EXPECT_EQ(Ran, 6);
	}

	TEST(BinauralQuality, MagnitudeLeastSquaresBeatsLeastSquaresOnLevelsAndHigherOrdersBeatLower)
	{
		for (const int32 Order : {1, 3, 5})
		{
			// The magnitude design must stay below 60 % of the least-squares spectral error, but
			// merely below its level error.
			EXPECT_LT(Measure(Order, EBinauralDesign::MagnitudeLeastSquares).SpectrumDb,
				0.6 * Measure(Order, EBinauralDesign::LeastSquares).SpectrumDb) << Order;
			EXPECT_LT(Measure(Order, EBinauralDesign::MagnitudeLeastSquares).IldDb,
				Measure(Order, EBinauralDesign::LeastSquares).IldDb) << Order;
		}
		for (const EBinauralDesign Method : {EBinauralDesign::LeastSquares, EBinauralDesign::MagnitudeLeastSquares})
		{
			EXPECT_LT(Measure(3, Method).SpectrumDb, Measure(1, Method).SpectrumDb);
			EXPECT_LT(Measure(5, Method).SpectrumDb, Measure(3, Method).SpectrumDb);
			// The delay is compared between orders 1 and 3 only, the spectrum along all three
			// orders.
			EXPECT_LT(Measure(3, Method).ItdMicroseconds, Measure(1, Method).ItdMicroseconds);
		}
	}
}
