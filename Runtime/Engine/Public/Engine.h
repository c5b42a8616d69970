// The global engine object: null until a host creates one and sets GEngine.
#pragma once

#include "AudioDevice.h"
#include "EngineApi.h"

class ENGINE_API FEngine
{
public:
	// The device the engine renders to, or null when it has none. Not owned by the engine.
	FAudioDevice* GetMainAudioDeviceRaw() const { return MainAudioDevice; }
	void SetMainAudioDevice(FAudioDevice* Device) { MainAudioDevice = Device; }

private:
	FAudioDevice* MainAudioDevice = nullptr;
};

extern ENGINE_API FEngine* GEngine;
