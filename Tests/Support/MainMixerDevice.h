// Installs a mixer device as the engine's main audio device for the life of the object.
#pragma once

#include "AudioMixerDevice.h"
#include "Engine.h"

namespace TestSupport
{
	class FMainMixerDevice
	{
	public:
		FMainMixerDevice() : SavedEngine(GEngine)
		{
			Engine.SetMainAudioDevice(&Device);
			GEngine = &Engine;
		}
		~FMainMixerDevice() { GEngine = SavedEngine; }
		FMainMixerDevice(const FMainMixerDevice&) = delete;
		FMainMixerDevice& operator=(const FMainMixerDevice&) = delete;

		FEngine Engine;
		Audio::FMixerDevice Device;

	private:
		FEngine* SavedEngine;
	};
}
