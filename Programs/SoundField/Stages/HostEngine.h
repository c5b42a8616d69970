// The engine services the program stands in for: the module manager that loads the soundfield
// module's library, and a global engine object whose main audio device is a mixer device, so
// that the module's device lookups (the default speaker layouts) find one.
#pragma once

#include "AudioMixerDevice.h"
#include "Engine.h"
#include "Modules/ModuleManager.h"

// One per process, made on the main thread before any file is processed. Loading failures
// throw FProgramError. Not real-time: it opens a library and allocates.
class FHostEngine
{
public:
	FHostEngine();
	~FHostEngine();
	FHostEngine(const FHostEngine&) = delete;
	FHostEngine& operator=(const FHostEngine&) = delete;

	// The library file the soundfield module was loaded from.
	std::string GetModuleFilename() const;

private:
	FModuleManager ModuleManager;
	Audio::FMixerDevice Device;
	FEngine Engine;
};
