// Loading engine modules from shared libraries.
#pragma once

#include "CoreTypes.h"
#include "Modules/ModuleInterface.h"

#include <string>
#include <string_view>
#include <vector>

// Loads a module by name from the shared library lib<Name>.so, calls the library's exported
// C function InitializeModule and owns the module object it returns.
//
// Where a library is looked for, in order: the folders added with AddModuleDirectory, the
// folder holding the host layer's own libraries (the Core library's folder, which is the lib
// folder of a build tree or of an installed prefix), then the dynamic loader's own search
// path. A name is a plain file name part: empty names and names with '/' are refused.
//
// Not real-time: loading and unloading open and close libraries, allocate and run module code.
// One thread at a time (the host's main thread); module notifications must not call back into
// the manager. Destroying the manager unloads every module it still holds.
class CORE_API FModuleManager
{
public:
	FModuleManager() = default;
	FModuleManager(const FModuleManager&) = delete;
	FModuleManager& operator=(const FModuleManager&) = delete;
	~FModuleManager();

	void AddModuleDirectory(std::string Directory);

	// Loads the module (or returns it when this manager already holds it) and sends it
	// OnStartup. Null when the library cannot be opened, exports no InitializeModule, or
	// InitializeModule returns null; OutFailureReason, when given, then says why.
	IEngineModule* LoadModule(std::string_view Name, std::string* OutFailureReason = nullptr);

	// The loaded module of that name, or null.
	IEngineModule* GetModule(std::string_view Name) const;

	// The file the module's library was opened from, or empty when it is not loaded.
	std::string GetModuleFilename(std::string_view Name) const;

	// Sends OnBeforeUnload and OnShutdown, destroys the module object and closes its library.
	// False when no module of that name is loaded.
	bool UnloadModule(std::string_view Name);

	// Unloads every module, the last loaded first.
	void UnloadAllModules();

private:
	struct FLoadedModule
	{
		std::string Name;
		std::string Filename;
		void* Library = nullptr;
		IEngineModule* Module = nullptr;
	};

	std::vector<FLoadedModule>::const_iterator FindModule(std::string_view Name) const;
	static void Unload(FLoadedModule& Loaded);

	std::vector<std::string> ModuleDirectories;
	std::vector<FLoadedModule> Modules;
};
