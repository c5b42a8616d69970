/*
 * Tests the speaker layouts that FMixerDevice::GetDefaultPositionMap returns by channel count.
 * Expected layouts are compared entry by entry, in order and with exact angles; counts without a
 * layout must give null. The last test compares returned pointers, so callers on different devices
 * share one array per count.
 */
#include "AudioMixerDevice.h"

#include "Memory/Memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
	struct FSpeaker
	{
		int32 Channel;
		float Azimuth;
		float Elevation;
	};

	// Channel is an identifier, not the position in the array: entry 6 holds channel 9 and entry 7
	// holds channel 10.
	const std::vector<FSpeaker> SevenOneRing = {
		{0, 330, 0}, {1, 30, 0}, {2, 0, 0}, {3, 0, 0}, {4, 210, 0}, {5, 150, 0}, {9, 250, 0}, {10, 110, 0}};

	std::vector<FSpeaker> WithHeights()
	{
		// Works on a copy, so the eight-speaker ring stays as it is while four raised speakers
		// bring this layout to 12.
		std::vector<FSpeaker> Layout = SevenOneRing;
		Layout.insert(Layout.end(), {{12, 315, 45}, {14, 45, 45}, {15, 225, 45}, {17, 135, 45}});
		return Layout;
	}
}

TEST(DefaultPositionMap, LayoutsByChannelCount)
{
	const struct { int NumChannels; std::vector<FSpeaker> Speakers; } Cases[] = {
		{1, {{0, 0, 0}}},
		{2, {{0, 330, 0}, {1, 30, 0}}},
		{4, {{0, 315, 0}, {1, 45, 0}, {4, 225, 0}, {5, 135, 0}}},
		{6, {{0, 330, 0}, {1, 30, 0}, {2, 0, 0}, {3, 0, 0}, {4, 250, 0}, {5, 110, 0}}},
		{8, SevenOneRing},
		{12, WithHeights()},
	};
	const Audio::FMixerDevice Device;
	for (const auto& Case : Cases)
	{
		const TArray<FSpeakerPositionInfo>* Map = Device.GetDefaultPositionMap(Case.NumChannels);
		// These two assertions guard the loop: the map is dereferenced there, and Speakers is
		// indexed up to NumChannels.
		ASSERT_NE(Map, nullptr) << Case.NumChannels;
		ASSERT_EQ(Map->Num(), Case.NumChannels);
		for (int Index = 0; Index < Case.NumChannels; ++Index)
		{
			const FSpeakerPositionInfo& Actual = Map->GetData()[Index];
			EXPECT_EQ(Actual.Channel, Case.Speakers[Index].Channel) << Case.NumChannels << " #" << Index;
			EXPECT_EQ(Actual.Azimuth, Case.Speakers[Index].Azimuth) << Case.NumChannels << " #" << Index;
			EXPECT_EQ(Actual.Elevation, Case.Speakers[Index].Elevation) << Case.NumChannels << " #" << Index;
			EXPECT_EQ(Actual.Radius, 1.0f);
		}
	}
}

TEST(DefaultPositionMap, OtherCountsHaveNoDefault)
{
	const Audio::FMixerDevice Device;
	for (int NumChannels : {-1, 0, 3, 5, 7, 9, 10, 11, 13, 16, 1000})
	{
		EXPECT_EQ(Device.GetDefaultPositionMap(NumChannels), nullptr) << NumChannels;
	}
}

TEST(DefaultPositionMap, SameArrayEveryTimeAndForEveryDevice)
{
	const Audio::FMixerDevice First, Second;
	// Counting starts once both devices exist, so their construction is left out.
	FScopedAllocationCounter Counter;
	for (int NumChannels : {1, 2, 4, 6, 8, 12})
	{
		EXPECT_EQ(First.GetDefaultPositionMap(NumChannels), Second.GetDefaultPositionMap(NumChannels));
	}
	EXPECT_EQ(Counter.Allocations(), 0u);
}
