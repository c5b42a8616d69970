// A soundfield factory test double: records every decoder request and hands back a marker
// stream. Registers itself for its lifetime.
#pragma once

#include "AmbisonicsSoundfieldSettings.h"
#include "ISoundfieldFactory.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace TestSupport
{
	class FRecordedDecoderStream : public ISoundfieldDecoderStream
	{
	};

	class FRecordingSoundfieldFactory : public ISoundfieldFactory
	{
	public:
		struct FCall
		{
			FDecoderStreamInitParams InitParams;
			const ISoundfieldSettings* Settings = nullptr;
			int32 OrderSeen = -1; // the Order of ambisonics settings at the time of the call
			const ISoundfieldDecoderStream* Returned = nullptr;
		};

		explicit FRecordingSoundfieldFactory(FName InFormatName = GetVeyraAmbisonicsFormatName())
			: FormatName(InFormatName)
		{
			ISoundfieldFactory::RegisterSoundfieldFormat(this);
		}
		~FRecordingSoundfieldFactory() override { ISoundfieldFactory::UnregisterSoundfieldFormat(this); }
		FRecordingSoundfieldFactory(const FRecordingSoundfieldFactory&) = delete;
		FRecordingSoundfieldFactory& operator=(const FRecordingSoundfieldFactory&) = delete;

		FName GetSoundfieldFormatName() const override { return FormatName; }

		std::unique_ptr<ISoundfieldDecoderStream> CreateDecoderStream(const FDecoderStreamInitParams& InitParams,
			const ISoundfieldSettings& InitialSettings) override
		{
			FCall Call{InitParams, &InitialSettings};
			if (const auto* Ambisonics = dynamic_cast<const FAmbisonicsSoundfieldSettings*>(&InitialSettings))
			{
				// Other threads may be storing into the shared default settings at the same time.
				Call.OrderSeen = std::atomic_ref<int32>(const_cast<int32&>(Ambisonics->Order)).load(std::memory_order_relaxed);
			}
			auto Stream = std::make_unique<FRecordedDecoderStream>();
			Call.Returned = Stream.get();
			const std::lock_guard<std::mutex> Lock(Mutex);
			Calls.push_back(Call);
			return Stream;
		}

		std::vector<FCall> GetCalls() const
		{
			const std::lock_guard<std::mutex> Lock(Mutex);
			return Calls;
		}

	private:
		FName FormatName;
		mutable std::mutex Mutex;
		std::vector<FCall> Calls;
	};
}
