// The engine's audio device: the properties of an output device that modules read.
#pragma once

#include "EngineApi.h"

class ENGINE_API FAudioDevice
{
public:
	virtual ~FAudioDevice();

	// How many sound sources the device mixes at most.
	int32 GetMaxSources() const { return MaxSources; }

	int32 MaxSources = 32;
	float SampleRate = 48000.0f;
	int32 CallbackBufferFrames = 1024; // frames rendered per audio callback
	int32 NumOutputChannels = 2;
};
