// The module's face towards the engine: its module object, the C entry that creates it, and
// the default decoder of a source.
#pragma once

#include "ISoundfieldFactory.h"
#include "Modules/ModuleInterface.h"
#include "SoundFieldRenderingApi.h"

#include <memory>

namespace Audio
{
	class FMixerDevice;
}

// Creates the module object through the engine allocator. The caller (the engine's module
// manager) owns it and destroys it through its virtual destructor. Not for the audio thread.
extern "C" SOUNDFIELDRENDERING_API IEngineModule* InitializeModule();

// The module object: no state. Its notifications do nothing; it may be unloaded while the host
// runs and shut down automatically, and it holds no gameplay code. Made only by
// InitializeModule, so that its storage always comes from the library's own allocator.
class SOUNDFIELDRENDERING_API FSoundFieldRenderingModule final : public IEngineModule
{
public:
	~FSoundFieldRenderingModule() override;

	void OnStartup() override;
	void OnReloaded() override;
	void OnBeforeUnload() override;
	void OnShutdown() override;

	bool CanUnloadWhileRunning() const override;
	bool CanShutDownAutomatically() const override;
	bool IsGameplayModule() const override;

private:
	FSoundFieldRenderingModule() = default;
	friend IEngineModule* ::InitializeModule();
};

// Asks the factory registered under GetVeyraAmbisonicsFormatName() for a decoder stream for
// InDevice, handing it the device's record (NumSources = GetMaxSources(), DeviceValueA = the
// sample rate, DeviceValueB = the callback frame count through float, DeviceValueC = the output
// channel count, Device = InDevice) and GetAmbisonicsSourceDefaultSettings() (Order 1).
// Returns what the factory returns, or null: a null device (reported as the check "InDevice"),
// or no factory registered (nothing reported; the default settings are then left untouched).
// Takes the factory registry's lock and runs the factory: not for the audio thread.
SOUNDFIELDRENDERING_API std::unique_ptr<ISoundfieldDecoderStream> CreateDefaultSourceAmbisonicsDecoder(
	Audio::FMixerDevice* InDevice);
