#include "SoundFieldRenderingModule.h"

#include "AmbisonicsSoundfieldSettings.h"
#include "AudioMixerDevice.h"
#include "Assertions/AssertionMacros.h"

#include <limits>

namespace
{
	// The frame count passed through float as the factories expect it, saturating where the
	// float lies beyond int32 (counts within 64 of the maximum round up to 2^31).
	int32 FramesThroughFloat(int32 Frames)
	{
		const float AsFloat = static_cast<float>(Frames);
		return AsFloat >= 2147483648.0f ? std::numeric_limits<int32>::max() : static_cast<int32>(AsFloat);
	}
}

// Plain new: the library's allocation operators give it 16-byte aligned storage from the
// engine allocator, and the deleting destructor returns it there.
IEngineModule* InitializeModule()
{
	return new FSoundFieldRenderingModule();
}

FSoundFieldRenderingModule::~FSoundFieldRenderingModule() = default;

void FSoundFieldRenderingModule::OnStartup()
{
}

void FSoundFieldRenderingModule::OnReloaded()
{
}

void FSoundFieldRenderingModule::OnBeforeUnload()
{
}

void FSoundFieldRenderingModule::OnShutdown()
{
}

bool FSoundFieldRenderingModule::CanUnloadWhileRunning() const
{
	return true;
}

bool FSoundFieldRenderingModule::CanShutDownAutomatically() const
{
	return true;
}

bool FSoundFieldRenderingModule::IsGameplayModule() const
{
	return false;
}

std::unique_ptr<ISoundfieldDecoderStream> CreateDefaultSourceAmbisonicsDecoder(Audio::FMixerDevice* InDevice)
{
	if (!VY_CHECK(InDevice))
	{
		return nullptr;
	}
	ISoundfieldFactory* Factory = ISoundfieldFactory::Get(GetVeyraAmbisonicsFormatName());
	if (Factory == nullptr)
	{
		return nullptr;
	}

	FDecoderStreamInitParams InitParams;
	InitParams.NumSources = InDevice->GetMaxSources();
	InitParams.DeviceValueA = InDevice->SampleRate;
	InitParams.DeviceValueB = FramesThroughFloat(InDevice->CallbackBufferFrames);
	InitParams.DeviceValueC = InDevice->NumOutputChannels;
	InitParams.Device = InDevice;

	return Factory->CreateDecoderStream(InitParams, GetAmbisonicsSourceDefaultSettings());
}
