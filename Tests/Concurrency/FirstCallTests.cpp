// Many threads making the first call of the format's function statics at the same moment.
// Each test runs in a process of its own, so its calls really are the first ones.
#include "AudioMixerDevice.h"
#include "RecordingSoundfieldFactory.h"
#include "SoundFieldRenderingModule.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace
{
	constexpr int NumThreads = 16;

	// Runs Body(ThreadIndex) on NumThreads threads released together.
	template <typename FBody>
	void RunTogether(FBody Body)
	{
		std::latch Start(NumThreads);
		std::vector<std::thread> Threads;
		for (int Index = 0; Index < NumThreads; ++Index)
		{
			Threads.emplace_back([&Start, &Body, Index] {
				Start.arrive_and_wait();
				Body(Index);
			});
		}
		for (std::thread& Thread : Threads)
		{
			Thread.join();
		}
	}
}

TEST(FirstCalls, TheFormatNameIsMadeOnceAndEqualEverywhere)
{
	std::vector<FName> Names(NumThreads);
	RunTogether([&Names](int Index) { Names[Index] = GetVeyraAmbisonicsFormatName(); });
	const FName Expected(u"Veyra Ambisonics", EFindName::FindOrAdd);
	for (const FName& Name : Names)
	{
		EXPECT_EQ(Name, Expected);
	}
}

TEST(FirstCalls, TheDefaultSettingsAreOneObjectWithOrderOne)
{
	std::vector<FAmbisonicsSoundfieldSettings*> Settings(NumThreads);
	RunTogether([&Settings](int Index) { Settings[Index] = &GetAmbisonicsSourceDefaultSettings(); });
	for (FAmbisonicsSoundfieldSettings* Each : Settings)
	{
		EXPECT_EQ(Each, Settings[0]);
	}
	EXPECT_EQ(Settings[0]->Order, 1);
}

TEST(FirstCalls, TheDefaultDecoderIsRequestedOncePerCallWithTheSharedSettings)
{
	TestSupport::FRecordingSoundfieldFactory Factory;
	Audio::FMixerDevice Device;
	std::vector<std::unique_ptr<ISoundfieldDecoderStream>> Streams(NumThreads);
	RunTogether([&](int Index) {
		Streams[Index] = CreateDefaultSourceAmbisonicsDecoder(&Device);
		// A second round while other threads may still make their first.
		Streams[Index] = CreateDefaultSourceAmbisonicsDecoder(&Device);
	});
	const auto Calls = Factory.GetCalls();
	ASSERT_EQ(Calls.size(), static_cast<size_t>(2 * NumThreads));
	for (const auto& Call : Calls)
	{
		EXPECT_EQ(Call.Settings, &GetAmbisonicsSourceDefaultSettings());
		EXPECT_EQ(Call.OrderSeen, 1);
		EXPECT_EQ(Call.InitParams.Device, &Device);
	}
	for (const auto& Stream : Streams)
	{
		EXPECT_NE(Stream, nullptr);
	}
}

TEST(FirstCalls, NamesInternedFromManyThreadsAgree)
{
	constexpr int NumTexts = 64;
	std::vector<std::vector<FName>> Names(NumThreads, std::vector<FName>(NumTexts));
	RunTogether([&Names](int Index) {
		// Every thread makes the same texts, each starting at a different one.
		for (int Step = 0; Step < NumTexts; ++Step)
		{
			const int Text = (Step + Index * 7) % NumTexts;
			const std::u16string Value = u"Concurrent name " + std::u16string(1, static_cast<char16_t>(u'A' + Text));
			Names[Index][Text] = FName(Value.c_str(), EFindName::FindOrAdd);
		}
	});
	for (int Text = 0; Text < NumTexts; ++Text)
	{
		for (int Index = 1; Index < NumThreads; ++Index)
		{
			EXPECT_EQ(Names[Index][Text], Names[0][Text]);
		}
		if (Text > 0)
		{
			EXPECT_NE(Names[0][Text], Names[0][Text - 1]);
		}
	}
}
