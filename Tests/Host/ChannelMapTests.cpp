/*
 * Tests the gain tables that FMixerDevice::Get2DChannelMap builds for taking eight source channels
 * to each supported output count. A map is a flat array with one row per source and one column per
 * output, so the gain of a pair sits at Source * NumOutputChannels + Output. Exact tables pin the
 * smaller layouts, a power check covers all supported counts, and the last tests cover refused
 * requests, the published list of counts and reuse of the buffer.
 */
#include "AudioMixerDevice.h"

#include "Memory/Memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace
{
	// Two gains of H carry a combined power of just under 1, since H² is about 0.5; the upper
	// power bound further down relies on that.
	constexpr float H = 0.70710677f; // −3 dB
	constexpr float Q = 0.5f;        // −6 dB

	std::vector<float> Map(int NumOutputChannels)
	{
		AlignedFloatBuffer ChannelMap;
		// EXPECT is used because googletest's ASSERT macros return without a value and so cannot
		// stand in a function that returns one. After a failure the test goes on with whatever the
		// map holds.
		EXPECT_TRUE(Audio::FMixerDevice::Get2DChannelMap(false, 8, NumOutputChannels, false, ChannelMap));
		return std::vector<float>(ChannelMap.GetData(), ChannelMap.GetData() + ChannelMap.Num());
	}
}

// Rows: source FL, FR, FC, LFE, BL, BR, SL, SR; columns: the default layout's channels.
TEST(ChannelMap, SevenOneToMono)
{
	EXPECT_EQ(Map(1), (std::vector<float>{H, H, 1, 0, Q, Q, Q, Q}));
}

TEST(ChannelMap, SevenOneToStereo)
{
	EXPECT_EQ(Map(2), (std::vector<float>{
		1, 0,
		0, 1,
		H, H,
		0, 0,
		H, 0,
		0, H,
		H, 0,
		0, H}));
}

TEST(ChannelMap, SevenOneToQuad)
{
	EXPECT_EQ(Map(4), (std::vector<float>{
		1, 0, 0, 0,
		0, 1, 0, 0,
		H, H, 0, 0,
		0, 0, 0, 0,
		0, 0, H, 0,
		0, 0, 0, H,
		0, 0, H, 0,
		0, 0, 0, H}));
}

TEST(ChannelMap, SevenOneToFiveOne)
{
	// Back and side sources share the last two columns: rows 4 and 6 both feed column 4, rows 5
	// and 7 both feed column 5, each at H.
	EXPECT_EQ(Map(6), (std::vector<float>{
		1, 0, 0, 0, 0, 0,
		0, 1, 0, 0, 0, 0,
		0, 0, 1, 0, 0, 0,
		0, 0, 0, 1, 0, 0,
		0, 0, 0, 0, H, 0,
		0, 0, 0, 0, 0, H,
		0, 0, 0, 0, H, 0,
		0, 0, 0, 0, 0, H}));
}

TEST(ChannelMap, SevenOneToSevenOneAndSevenOneFourIsTheIdentity)
{
	for (int NumOutputChannels : {8, 12})
	{
		const auto Gains = Map(NumOutputChannels);
		// The size must be right before the loops index the vector. With 12 outputs it is 96, and
		// source 5 has its single gain of 1 at 5 * 12 + 5 = 65.
		ASSERT_EQ(Gains.size(), size_t(8 * NumOutputChannels));
		for (int Source = 0; Source < 8; ++Source)
		{
			for (int Output = 0; Output < NumOutputChannels; ++Output)
			{
				EXPECT_EQ(Gains[Source * NumOutputChannels + Output], Source == Output ? 1.0f : 0.0f);
			}
		}
	}
}

TEST(ChannelMap, EverySourceButTheLowFrequencyIsHeard)
{
	// Every non-LFE channel reaches the output; the LFE only where the layout has one.
	for (int NumOutputChannels : {1, 2, 4, 6, 8, 12})
	{
		const auto Gains = Map(NumOutputChannels);
		for (int Source = 0; Source < 8; ++Source)
		{
			float Power = 0.0f;
			for (int Output = 0; Output < NumOutputChannels; ++Output)
			{
				Power += Gains[Source * NumOutputChannels + Output] * Gains[Source * NumOutputChannels + Output];
			}
			if (Source == 3)
			{
				EXPECT_EQ(Power, NumOutputChannels >= 6 ? 1.0f : 0.0f) << NumOutputChannels;
			}
			else
			{
				// The lower bound is met by the back and side channels in mono, where Q² = 0.25.
				// The upper bound is met by a single gain of 1.
				EXPECT_GE(Power, 0.25f) << NumOutputChannels << " source " << Source;
				EXPECT_LE(Power, 1.0f) << NumOutputChannels << " source " << Source;
			}
		}
	}
}

TEST(ChannelMap, UnsupportedRequestsGiveFalseAndAnEmptyMap)
{
	const struct { bool bIsVorbis; int NumSource; int NumOutput; bool bCenterOnly; } Cases[] = {
		{false, 8, 0, false}, {false, 8, -1, false}, {false, 8, 3, false}, {false, 8, 5, false}, {false, 8, 7, false},
		{false, 8, 16, false}, {false, 6, 2, false}, {false, 1, 2, false}, {true, 8, 2, false}, {false, 8, 2, true}};
	for (const auto& Case : Cases)
	{
		AlignedFloatBuffer ChannelMap;
		// Old contents make the check meaningful: a refused request must empty the array yet keep
		// its capacity, so a later refill need not allocate.
		ChannelMap.AddZeroed(40); // an older map
		const int32 Capacity = ChannelMap.Max();
		EXPECT_FALSE(Audio::FMixerDevice::Get2DChannelMap(Case.bIsVorbis, Case.NumSource, Case.NumOutput, Case.bCenterOnly, ChannelMap));
		EXPECT_EQ(ChannelMap.Num(), 0);
		EXPECT_EQ(ChannelMap.Max(), Capacity);
	}
}

TEST(ChannelMap, SevenOneMapsToTheListedCountsAndNoOther)
{
	const auto& Listed = Audio::FMixerDevice::SevenOneDownmixChannelCounts;
	for (int NumOutputChannels = 0; NumOutputChannels <= 64; ++NumOutputChannels)
	{
		AlignedFloatBuffer ChannelMap;
		// Comparing the two booleans tests both directions: a listed count that is refused fails,
		// and so does an unlisted count that is accepted.
		EXPECT_EQ(Audio::FMixerDevice::Get2DChannelMap(false, 8, NumOutputChannels, false, ChannelMap),
			std::ranges::find(Listed, NumOutputChannels) != std::end(Listed))
			<< NumOutputChannels;
	}
}

TEST(ChannelMap, RefillingAllocatesNothing)
{
	AlignedFloatBuffer ChannelMap;
	// The largest map comes first, 8 * 12 = 96 gains, so the later ones fit in its storage. The
	// closing 3 in the loop takes the refusal path under the same counter.
	Audio::FMixerDevice::Get2DChannelMap(false, 8, 12, false, ChannelMap);
	FScopedAllocationCounter Counter;
	for (int NumOutputChannels : {1, 2, 4, 6, 8, 12, 3})
	{
		Audio::FMixerDevice::Get2DChannelMap(false, 8, NumOutputChannels, false, ChannelMap);
	}
	EXPECT_EQ(Counter.Allocations(), 0u);
}
