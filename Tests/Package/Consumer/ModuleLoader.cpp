// Loads the soundfield module through the module manager and checks it came from the library
// folder given as the argument.
#include "Modules/ModuleManager.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int ArgumentCount, char** Arguments)
{
	// The program name counts as the first argument. Wrong usage exits with 2, a failed check with
	// 1.
	if (ArgumentCount != 2)
	{
		std::fprintf(stderr, "usage: module-loader <expected library folder>\n");
		return 2;
	}
	FModuleManager Manager;
	std::string Reason;
	IEngineModule* Module = Manager.LoadModule("SoundFieldRendering", &Reason);
	if (Module == nullptr)
	{
		std::fprintf(stderr, "module-loader: %s\n", Reason.c_str());
		return 1;
	}
	// Resolves links and relative parts, so two spellings of one file compare equal. It throws if
	// the path does not exist.
	const std::filesystem::path Loaded = std::filesystem::canonical(Manager.GetModuleFilename("SoundFieldRendering"));
	const std::filesystem::path Expected = std::filesystem::canonical(std::filesystem::path(Arguments[1]) / "libSoundFieldRendering.so");
	bool bOk = Loaded == Expected;
	if (!bOk)
	{
		std::fprintf(stderr, "module-loader: loaded %s, expected %s\n", Loaded.c_str(), Expected.c_str());
	}
	// The flags are read through Module, so this has to come before the unload.
	bOk = bOk && Module->CanUnloadWhileRunning() && Module->CanShutDownAutomatically() && !Module->IsGameplayModule();
	// The call stands left of && so that the module is unloaded even when an earlier check has
	// failed.
	bOk = Manager.UnloadModule("SoundFieldRendering") && bOk;
	std::printf("module-loader: %s from %s\n", bOk ? "ok" : "FAILED", Loaded.c_str());
	return bOk ? 0 : 1;
}
