/*
 * CreateDefaultSourceAmbisonicsDecoder is run against a factory that records each call, to see
 * what it passes on and when it declines. A null device is reported and a missing factory is not;
 * both give a null stream. With a factory registered, the shared default settings are set to order
 * 1 before the factory is asked, and the device's values arrive in the init parameters. The
 * factories register themselves for their own lifetime, so each test starts from an empty
 * registry.
 */
#include "AudioMixerDevice.h"
#include "Assertions/CheckRecorder.h"
#include "RecordingSoundfieldFactory.h"
#include "SoundFieldRenderingModule.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>

using TestSupport::FRecordingSoundfieldFactory;

namespace
{
	// The four values all differ, so a field copied to the wrong place would show.
	struct FTestDevice : Audio::FMixerDevice
	{
		FTestDevice()
		{
			MaxSources = 64;
			SampleRate = 44100.0f;
			CallbackBufferFrames = 512;
			NumOutputChannels = 8;
		}
	};
}

TEST(DefaultDecoder, ANullDeviceIsReportedAndGivesNull)
{
	// Registered so that its empty call list proves the null device was turned away before any
	// factory was asked.
	FRecordingSoundfieldFactory Factory;
	const FScopedCheckRecorder Recorder;
	EXPECT_EQ(CreateDefaultSourceAmbisonicsDecoder(nullptr), nullptr);
	ASSERT_EQ(Recorder.GetReports().size(), 1u);
	EXPECT_EQ(Recorder.GetReports()[0].Expression, "InDevice");
	EXPECT_EQ(Recorder.GetReports()[0].File, "Runtime/SoundFieldRendering/Private/Module/SoundFieldRenderingModule.cpp");
	EXPECT_TRUE(Factory.GetCalls().empty());
}

TEST(DefaultDecoder, WithoutARegisteredFactoryItGivesNullAndLeavesTheDefaultSettingsAlone)
{
	ASSERT_EQ(ISoundfieldFactory::Get(GetVeyraAmbisonicsFormatName()), nullptr);
	FAmbisonicsSoundfieldSettings& Settings = GetAmbisonicsSourceDefaultSettings();
	// Any order but 1 would do: a successful call writes 1, so an unchanged 4 shows the settings
	// were not touched.
	Settings.Order = 4;
	FTestDevice Device;
	const FScopedCheckRecorder Recorder;
	EXPECT_EQ(CreateDefaultSourceAmbisonicsDecoder(&Device), nullptr);
	EXPECT_TRUE(Recorder.IsEmpty());
	EXPECT_EQ(Settings.Order, 4);
}

TEST(DefaultDecoder, TheFactoryIsAskedOncePerCallWithTheDeviceRecordAndTheSharedSettings)
{
	FRecordingSoundfieldFactory Factory;
	// Registered under another name; it must receive no calls.
	FRecordingSoundfieldFactory OtherFormat(FName(u"Default decoder test: other format"));
	FTestDevice Device;
	FAmbisonicsSoundfieldSettings& Settings = GetAmbisonicsSourceDefaultSettings();

	for (int Call = 0; Call < 3; ++Call)
	{
		Settings.Order = 5; // whatever a caller left there
		std::unique_ptr<ISoundfieldDecoderStream> Stream = CreateDefaultSourceAmbisonicsDecoder(&Device);
		const auto Calls = Factory.GetCalls();
		ASSERT_EQ(Calls.size(), static_cast<size_t>(Call + 1));
		const auto& Recorded = Calls.back();
		EXPECT_EQ(Stream.get(), Recorded.Returned);
		EXPECT_EQ(Recorded.Settings, &Settings);
		// OrderSeen is the order at the time of the call, so this proves the reset came before the
		// factory was asked, not after.
		EXPECT_EQ(Recorded.OrderSeen, 1);
		EXPECT_EQ(Settings.Order, 1);
		EXPECT_EQ(Recorded.InitParams.NumSources, 64);
		// Compares the bits, so the sample rate must arrive without any rounding.
		EXPECT_EQ(std::bit_cast<uint32>(Recorded.InitParams.DeviceValueA), std::bit_cast<uint32>(44100.0f));
		EXPECT_EQ(Recorded.InitParams.DeviceValueB, 512);
		EXPECT_EQ(Recorded.InitParams.DeviceValueC, 8);
		EXPECT_EQ(Recorded.InitParams.Device, &Device);
	}
	EXPECT_TRUE(OtherFormat.GetCalls().empty());
}

TEST(DefaultDecoder, TheCallbackFrameCountPassesThroughFloat)
{
	FRecordingSoundfieldFactory Factory;
	const struct
	{
		int32 Frames;
		int32 Expected;
	} Cases[] = {
		{0, 0},
		{1024, 1024},
		{-256, -256},
		{16777217, 16777216},                                                    // 2^24 + 1 has no float
		{std::numeric_limits<int32>::max(), std::numeric_limits<int32>::max()}, // rounds to 2^31: saturated
		{std::numeric_limits<int32>::min(), std::numeric_limits<int32>::min()},
	};
	for (const auto& Case : Cases)
	{
		FTestDevice Device;
		Device.CallbackBufferFrames = Case.Frames;
		// The returned stream is dropped at once; only the recorded parameters matter here.
		CreateDefaultSourceAmbisonicsDecoder(&Device);
		ASSERT_FALSE(Factory.GetCalls().empty());
		EXPECT_EQ(Factory.GetCalls().back().InitParams.DeviceValueB, Case.Expected) << Case.Frames;
	}
	EXPECT_EQ(Factory.GetCalls().size(), std::size(Cases));
}
