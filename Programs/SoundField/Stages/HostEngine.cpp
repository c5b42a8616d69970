/*
 * Loads the soundfield module and publishes an engine with a mixer device through GEngine for as
 * long as the object lives.
 */
#include "HostEngine.h"

#include "ProgramError.h"

namespace
{
	constexpr const char* SoundFieldModuleName = "SoundFieldRendering";
}

FHostEngine::FHostEngine()
{
	std::string FailureReason;
	if (ModuleManager.LoadModule(SoundFieldModuleName, &FailureReason) == nullptr)
	{
		throw FProgramError("cannot load the " + std::string(SoundFieldModuleName) + " module: " + FailureReason);
	}
	Engine.SetMainAudioDevice(&Device);
	// Set last, so a failed load throws before GEngine points into this object.
	GEngine = &Engine;
}

FHostEngine::~FHostEngine()
{
	GEngine = nullptr;
}

std::string FHostEngine::GetModuleFilename() const
{
	return ModuleManager.GetModuleFilename(SoundFieldModuleName);
}
