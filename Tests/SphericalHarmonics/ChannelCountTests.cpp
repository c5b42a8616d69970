// The format's channel counts against their closed forms: (order + 1)² channels for orders 0 to
// 5 and no order for any other count, and ⌊√c⌋ as the degree of ACN channel c.
#include "AmbisonicsFormat.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SoundFieldRendering;

TEST(ChannelCounts, TheOrderOfACountIsFoundForOrdersZeroToFiveOnly)
{
	const struct
	{
		int32 NumChannels;
		int32 Order;
	} Cases[] = {{1, 0}, {4, 1}, {9, 2}, {16, 3}, {25, 4}, {36, 5}, {0, -1}, {2, -1}, {8, -1}, {35, -1}, {37, -1},
		{49, -1}, {-4, -1}};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(OrderOfChannelCount(Case.NumChannels), Case.Order) << Case.NumChannels;
		if (Case.Order >= 0)
		{
			EXPECT_EQ(NumChannelsOfOrder(Case.Order), Case.NumChannels) << Case.Order;
		}
	}
}

TEST(ChannelCounts, EveryChannelsDegreeIsTheFloorOfItsSquareRoot)
{
	for (int32 Channel = 0; Channel < MaxAmbisonicChannels; ++Channel)
	{
		EXPECT_EQ(DegreeOfChannel(Channel), static_cast<int32>(std::sqrt(static_cast<double>(Channel)))) << Channel;
	}
}
