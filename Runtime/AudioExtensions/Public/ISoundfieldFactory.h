// The engine's soundfield factories: one per format, found by the format's name.
#pragma once

#include "AudioExtensionsApi.h"
#include "ISoundfieldFormat.h"
#include "Names/NameTypes.h"

#include <cstddef>
#include <memory>

namespace Audio
{
	class FMixerDevice;
}

// What a factory needs to build a decoder stream for a mixer device. Field order and widths
// are part of the interface between formats and factories.
struct FDecoderStreamInitParams
{
	int32 NumSources = 0;       // the device's GetMaxSources()
	float DeviceValueA = 0.0f;  // the device's sample rate (Hz), bit for bit
	int32 DeviceValueB = 0;     // the device's frames per callback, passed through float and truncated
	int32 DeviceValueC = 0;     // the device's output channel count
	Audio::FMixerDevice* Device = nullptr;
};
static_assert(offsetof(FDecoderStreamInitParams, DeviceValueA) == 4 && offsetof(FDecoderStreamInitParams, DeviceValueB) == 8
	&& offsetof(FDecoderStreamInitParams, DeviceValueC) == 12 && offsetof(FDecoderStreamInitParams, Device) == 16);

// A decoder made by a factory. The mixer holds it through this interface and destroys it
// through its virtual destructor, which frees it the way the factory allocated it.
class AUDIOEXTENSIONS_API ISoundfieldDecoderStream
{
public:
	virtual ~ISoundfieldDecoderStream();
};

// Makes the objects of one soundfield format. Factories register under their format name and
// stay owned by whoever registered them; they must stay alive while registered.
class AUDIOEXTENSIONS_API ISoundfieldFactory
{
public:
	virtual ~ISoundfieldFactory();

	// The name the factory registers under.
	virtual FName GetSoundfieldFormatName() const = 0;

	// A new decoder stream for the device and the initial settings, or null. The caller owns it.
	virtual std::unique_ptr<ISoundfieldDecoderStream> CreateDecoderStream(const FDecoderStreamInitParams& InitParams,
		const ISoundfieldSettings& InitialSettings) = 0;

	// The registry. Each takes the registry's lock (no allocation in Get): fine on any thread,
	// but not in the audio thread's steady state.
	// Registers InFactory under its format name, replacing any factory registered under that
	// name before. A null factory is reported as the check "InFactory" and ignored.
	static void RegisterSoundfieldFormat(ISoundfieldFactory* InFactory);
	// Removes InFactory wherever it is registered; a factory that is not registered is ignored.
	static void UnregisterSoundfieldFormat(ISoundfieldFactory* InFactory);
	// The factory registered under InName, or null.
	static ISoundfieldFactory* Get(const FName& InName);
};
