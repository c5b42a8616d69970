// A soundfield factory that duplicates the settings it is handed, as a real one keeps its own
// copy, asked for the default source decoder from many threads at once: every caller stores
// into the shared default settings while the others duplicate them and take their id. Under
// ThreadSanitizer any plain access to the shared order shows as a race.
#include "AmbisonicsSoundfieldSettings.h"
#include "AudioMixerDevice.h"
#include "ISoundfieldFactory.h"
#include "SoundFieldRenderingModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace
{
	constexpr int NumThreads = 8;
	constexpr int NumCallsPerThread = 200;

	class FDuplicatingDecoderStream : public ISoundfieldDecoderStream
	{
	public:
		explicit FDuplicatingDecoderStream(std::unique_ptr<ISoundfieldSettings> InSettings)
			: Settings(std::move(InSettings))
		{
		}

		std::unique_ptr<ISoundfieldSettings> Settings;
	};

	class FDuplicatingFactory : public ISoundfieldFactory
	{
	public:
		FDuplicatingFactory() { ISoundfieldFactory::RegisterSoundfieldFormat(this); }
		~FDuplicatingFactory() override { ISoundfieldFactory::UnregisterSoundfieldFormat(this); }
		FDuplicatingFactory(const FDuplicatingFactory&) = delete;
		FDuplicatingFactory& operator=(const FDuplicatingFactory&) = delete;

		FName GetSoundfieldFormatName() const override { return GetVeyraAmbisonicsFormatName(); }

		std::unique_ptr<ISoundfieldDecoderStream> CreateDecoderStream(const FDecoderStreamInitParams&,
			const ISoundfieldSettings& InitialSettings) override
		{
			if (InitialSettings.GetUniqueId() != 1)
			{
				WrongIds.fetch_add(1);
			}
			return std::make_unique<FDuplicatingDecoderStream>(InitialSettings.Duplicate());
		}

		std::atomic<int> WrongIds{0};
	};
}

TEST(SharedSettings, AFactoryDuplicatingTheDefaultSettingsOnManyThreadsSeesOrderOne)
{
	FDuplicatingFactory Factory;
	Audio::FMixerDevice Device;
	std::atomic<int> WrongOrders{0};
	std::latch Start(NumThreads);
	std::vector<std::thread> Threads;
	for (int Index = 0; Index < NumThreads; ++Index)
	{
		Threads.emplace_back([&] {
			Start.arrive_and_wait();
			for (int Call = 0; Call < NumCallsPerThread; ++Call)
			{
				const std::unique_ptr<ISoundfieldDecoderStream> Stream = CreateDefaultSourceAmbisonicsDecoder(&Device);
				const auto* Duplicated = static_cast<const FDuplicatingDecoderStream*>(Stream.get());
				const auto* Copy = static_cast<const FAmbisonicsSoundfieldSettings*>(Duplicated->Settings.get());
				if (Copy->Order != 1 || Copy == &GetAmbisonicsSourceDefaultSettings())
				{
					WrongOrders.fetch_add(1);
				}
			}
		});
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	EXPECT_EQ(Factory.WrongIds.load(), 0);
	EXPECT_EQ(WrongOrders.load(), 0);
}
