/*
 * Checks the soundfield settings object and the two functions that hand out the format name and
 * the default settings. The unique id follows Order, a duplicate is one separate engine
 * allocation, and the default settings are a single shared object that is set back to order 1 on
 * every call.
 */
#include "AmbisonicsSoundfieldSettings.h"
#include "Memory/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(Settings, TheIdIsTheOrder)
{
	FAmbisonicsSoundfieldSettings Settings;
	EXPECT_EQ(Settings.Order, 0);
	for (const int32 Order : {0, 1, 3, 5})
	{
		Settings.Order = Order;
		EXPECT_EQ(Settings.GetUniqueId(), static_cast<uint32>(Order));
	}
}

TEST(Settings, DuplicateIsADistinctObjectWithTheSameOrder)
{
	FAmbisonicsSoundfieldSettings Source;
	Source.Order = 3;
	// Starts after Source exists, so the one allocation and one free counted belong to the copy.
	const FScopedAllocationCounter Counter;
	std::unique_ptr<ISoundfieldSettings> Copy = Source.Duplicate();
	EXPECT_EQ(Counter.Allocations(), 1u);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(Copy.get()) % 16, 0u);
	auto* Duplicate = dynamic_cast<FAmbisonicsSoundfieldSettings*>(Copy.get());
	ASSERT_NE(Duplicate, nullptr);
	EXPECT_NE(Duplicate, &Source);
	EXPECT_EQ(Duplicate->GetUniqueId(), 3u);
	Duplicate->Order = 2;
	EXPECT_EQ(Source.Order, 3);
	Copy.reset();
	EXPECT_EQ(Counter.Frees(), 1u);
	EXPECT_EQ(Counter.LiveBytesDelta(), 0);
}

TEST(Settings, FormatNameIsTheInternedVeyraAmbisonicsName)
{
	const FName Name = GetVeyraAmbisonicsFormatName();
	EXPECT_EQ(Name, GetVeyraAmbisonicsFormatName());
	EXPECT_EQ(Name, FName(u"Veyra Ambisonics", EFindName::FindOrAdd));
	EXPECT_EQ(Name.ToString(), u"Veyra Ambisonics");
	// The trailing space is enough to make a different name.
	EXPECT_NE(Name, FName(u"Veyra Ambisonics ", EFindName::FindOrAdd));
}

TEST(Settings, DefaultSettingsAreOneSharedObjectWhoseOrderIsOneOnEveryCall)
{
	FAmbisonicsSoundfieldSettings& Settings = GetAmbisonicsSourceDefaultSettings();
	EXPECT_EQ(Settings.Order, 1);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(&Settings) % 16, 0u);
	// Changes the shared object through the reference, so the next call has something to undo.
	Settings.Order = 3;
	const FScopedAllocationCounter Counter;
	FAmbisonicsSoundfieldSettings& Again = GetAmbisonicsSourceDefaultSettings();
	EXPECT_EQ(&Again, &Settings);
	EXPECT_EQ(Again.Order, 1);
	EXPECT_EQ(Counter.Allocations(), 0u);
}
