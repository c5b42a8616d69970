// The filter design on sets that cannot give a decoder: non-finite directions and taps, and sets
// with fewer distinct directions than the order's channels. Each is refused with one line and
// no filters.
#include "BinauralFilterDesign.h"
#include "BinauralTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
	using namespace BinauralTest;

	// 42 directions (rings every 30° of elevation, every 45° of azimuth, and both poles) with
	// random 32-tap responses.
	FHrtfSet MakeGridSet()
	{
		FHrtfSet Set;
		Set.SampleRate = 48000;
		Set.NumTaps = 32;
		for (float Elevation = -60.0f; Elevation <= 60.0f; Elevation += 30.0f)
		{
			for (float Azimuth = 0.0f; Azimuth < 360.0f; Azimuth += 45.0f)
			{
				Set.Directions.push_back({Azimuth, Elevation});
			}
		}
		Set.Directions.push_back({0.0f, 90.0f});
		Set.Directions.push_back({0.0f, -90.0f});
		Set.Taps = RandomSignal(Set.Directions.size() * 2 * Set.NumTaps, 11);
		return Set;
	}

	// The first NumDirections directions of Set with their responses.
	FHrtfSet FirstDirections(FHrtfSet Set, std::size_t NumDirections)
	{
		Set.Directions.resize(NumDirections);
		Set.Taps.resize(NumDirections * 2 * Set.NumTaps);
		return Set;
	}

	struct FBadSetCase
	{
		const char* What;
		std::function<void(FHrtfSet&)> Spoil;
		int32 Order;
		const char* ErrorPart;
	};

	TEST(BinauralDesignBadInput, SetsThatCannotGiveADecoderAreRefused)
	{
		const FBadSetCase Cases[] = {
			{"an azimuth not a number", [](FHrtfSet& Set) { Set.Directions[3].Azimuth = std::nanf(""); }, 1, "direction 3 of the HRTF set is not finite"},
			{"an infinite elevation", [](FHrtfSet& Set) { Set.Directions[41].Elevation = -INFINITY; }, 1, "direction 41 of the HRTF set is not finite"},
			{"a tap not a number", [](FHrtfSet& Set) { Set.Taps[100] = std::nanf(""); }, 1, "taps that are not finite"},
			{"an infinite tap", [](FHrtfSet& Set) { Set.Taps.back() = INFINITY; }, 1, "taps that are not finite"},
			{"one direction", [](FHrtfSet& Set) { Set = FirstDirections(Set, 1); }, 1, "has 1 distinct direction; order 1 needs at least 4"},
			{"two directions", [](FHrtfSet& Set) { Set = FirstDirections(Set, 2); }, 1, "has 2 distinct directions; order 1 needs at least 4"},
			{"one direction order 3", [](FHrtfSet& Set) { Set = FirstDirections(Set, 1); }, 3, "order 3 needs at least 16"},
			{"every direction the same", [](FHrtfSet& Set) { for (FCounterClockwiseDegrees& Direction : Set.Directions) { Direction = {30.0f, 10.0f}; } }, 1, "has 1 distinct direction"},
			// The same directions spelled differently: a turn more, the pole at another azimuth.
			{"the same two directions spelled differently", [](FHrtfSet& Set) {
				Set = FirstDirections(Set, 8);
				for (std::size_t Index = 0; Index < Set.Directions.size(); ++Index)
				{
					Set.Directions[Index] = Index % 2 == 0 ? FCounterClockwiseDegrees{10.0f + 360.0f * Index, 0.0f} : FCounterClockwiseDegrees{45.0f * Index, 90.0f};
				}
			}, 1, "has 2 distinct directions"},
			{"ten directions at order 3", [](FHrtfSet& Set) { Set = FirstDirections(Set, 10); }, 3, "has 10 distinct directions; order 3 needs at least 16"},
			{"taps near the largest float", [](FHrtfSet& Set) { for (float& Tap : Set.Taps) { Tap *= 3.0e38f; } }, 3, "fitted filters are not finite"},
		};
		int32 Ran = 0;
		for (const FBadSetCase& Case : Cases)
		{
			FHrtfSet Set = MakeGridSet();
			Case.Spoil(Set);
			FBinauralDesignOptions Options;
			Options.Order = Case.Order;
			FBinauralFilters Filters = RandomFilters(1, 8, 1);
			std::string Error;
			EXPECT_FALSE(DesignBinauralFilters(Set, Options, Filters, Error)) << Case.What;
			EXPECT_NE(Error.find(Case.ErrorPart), std::string::npos) << Case.What << ": " << Error;
			EXPECT_EQ(Error.find('\n'), std::string::npos) << Case.What;
			EXPECT_EQ(Filters.Order, 0) << Case.What;
			EXPECT_TRUE(Filters.Taps.empty()) << Case.What;
			++Ran;
		}
		EXPECT_EQ(Ran, 11);
	}

	TEST(BinauralDesignBadInput, EnoughDistinctDirectionsGiveFiniteFilters)
	{
		// Ten directions carry order 2 (9 channels); the whole grid carries order 5 (36 of 42).
		for (const auto& [NumDirections, Order] : {std::pair{std::size_t(10), 2}, std::pair{std::size_t(42), 5}})
		{
			FBinauralDesignOptions Options;
			Options.Order = Order;
			FBinauralFilters Filters;
			std::string Error;
			ASSERT_TRUE(DesignBinauralFilters(FirstDirections(MakeGridSet(), NumDirections), Options, Filters, Error)) << Error;
			EXPECT_EQ(Filters.Order, Order);
			EXPECT_TRUE(std::all_of(Filters.Taps.begin(), Filters.Taps.end(), [](float Tap) { return std::isfinite(Tap); }));
		}
	}
}
