/*
 * Loads engine modules from shared libraries and keeps them, in load order, until they are
 * unloaded. Loading tries a list of paths, checks the entry function, calls it to get the module
 * object, and records that object before starting it. Unloading runs the shutdown calls, deletes
 * the object and only then closes its library. Nothing here takes a lock, so callers must keep
 * calls from overlapping.
 */
#include "Modules/ModuleManager.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
	// The folder this library was loaded from, with a trailing '/', or empty when unknown.
	std::string HostLibraryDirectory()
	{
		Dl_info Info{};
		// Asks for the address of this very function, so the answer names the library that holds
		// it.
		if (dladdr(reinterpret_cast<void*>(&HostLibraryDirectory), &Info) == 0 || Info.dli_fname == nullptr)
		{
			return {};
		}
		const std::string Path = Info.dli_fname;
		const std::size_t Slash = Path.rfind('/');
		return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
	}

	std::string WithSlash(const std::string& Directory)
	{
		return Directory.empty() || Directory.back() == '/' ? Directory : Directory + '/';
	}

	std::string LastLoaderError()
	{
		// Reading the error also clears it, so it is fetched once and kept.
		const char* Error = dlerror();
		return Error != nullptr ? Error : "unknown error";
	}

	void SetReason(std::string* OutFailureReason, std::string Reason)
	{
		if (OutFailureReason != nullptr)
		{
			*OutFailureReason = std::move(Reason);
		}
	}
}

FModuleManager::~FModuleManager()
{
	UnloadAllModules();
}

void FModuleManager::AddModuleDirectory(std::string Directory)
{
	ModuleDirectories.push_back(WithSlash(Directory));
}

IEngineModule* FModuleManager::LoadModule(std::string_view Name, std::string* OutFailureReason)
{
	// A module already loaded is returned as it is: OnStartup does not run again and
	// OutFailureReason stays untouched.
	if (IEngineModule* Existing = GetModule(Name))
	{
		return Existing;
	}
	// With a slash in the name, dlopen would take the last candidate as a path instead of
	// searching for it.
	if (Name.empty() || Name.find('/') != std::string_view::npos)
	{
		SetReason(OutFailureReason, "invalid module name '" + std::string(Name) + "'");
		return nullptr;
	}

	const std::string FileName = "lib" + std::string(Name) + ".so";
	std::vector<std::string> Candidates;
	// The order sets precedence: added folders in the order they were added, then this library's
	// own folder, then the loader's search.
	for (const std::string& Directory : ModuleDirectories)
	{
		Candidates.push_back(Directory + FileName);
	}
	if (const std::string HostDirectory = HostLibraryDirectory(); !HostDirectory.empty())
	{
		Candidates.push_back(HostDirectory + FileName);
	}
	Candidates.push_back(FileName); // no '/': the dynamic loader's search path

	void* Library = nullptr;
	std::string Errors;
	for (const std::string& Candidate : Candidates)
	{
		// RTLD_NOW makes unresolved functions fail here, where the next candidate can still be
		// tried, and not at their first call. RTLD_LOCAL keeps the module's symbols from resolving
		// those of libraries loaded later.
		Library = dlopen(Candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
		if (Library != nullptr)
		{
			break;
		}
		Errors += (Errors.empty() ? "" : "; ") + LastLoaderError();
	}
	if (Library == nullptr)
	{
		SetReason(OutFailureReason, "cannot open " + FileName + ": " + Errors);
		return nullptr;
	}

	dlerror();
	void* Entry = dlsym(Library, "InitializeModule");
	if (Entry == nullptr)
	{
		SetReason(OutFailureReason, FileName + " exports no InitializeModule");
		dlclose(Library);
		return nullptr;
	}

	// dlsym also searches the libraries this one depends on: a library that merely links a
	// module must not pass for that module.
	Dl_info Info{};
	link_map* Map = nullptr;
	// dladdr names the library that holds Entry, the link map the one just opened. If Entry came
	// from a dependency, the two paths differ.
	if (dladdr(Entry, &Info) == 0 || Info.dli_fname == nullptr || dlinfo(Library, RTLD_DI_LINKMAP, &Map) != 0
		|| Map == nullptr || std::strcmp(Map->l_name, Info.dli_fname) != 0)
	{
		SetReason(OutFailureReason, FileName + " exports no InitializeModule of its own");
		dlclose(Library);
		return nullptr;
	}
	const std::string Filename = Info.dli_fname;

	IEngineModule* Module = reinterpret_cast<FInitializeModuleFunction>(Entry)();
	if (Module == nullptr)
	{
		SetReason(OutFailureReason, "InitializeModule of " + FileName + " returned null");
		dlclose(Library);
		return nullptr;
	}

	// Recorded before OnStartup, so a lookup or a second load of this name from within the
	// start-up finds the module.
	Modules.push_back(FLoadedModule{std::string(Name), Filename, Library, Module});
	Module->OnStartup();
	return Module;
}

std::vector<FModuleManager::FLoadedModule>::const_iterator FModuleManager::FindModule(std::string_view Name) const
{
	return std::find_if(Modules.begin(), Modules.end(), [Name](const FLoadedModule& Loaded) { return Loaded.Name == Name; });
}

IEngineModule* FModuleManager::GetModule(std::string_view Name) const
{
	const auto Found = FindModule(Name);
	return Found != Modules.end() ? Found->Module : nullptr;
}

std::string FModuleManager::GetModuleFilename(std::string_view Name) const
{
	const auto Found = FindModule(Name);
	return Found != Modules.end() ? Found->Filename : std::string();
}

bool FModuleManager::UnloadModule(std::string_view Name)
{
	// The position is kept as an index because FindModule gives a const iterator, through which
	// the entry could not be moved out. It equals the size when nothing matched.
	const auto Offset = FindModule(Name) - Modules.cbegin();
	if (Offset == static_cast<std::ptrdiff_t>(Modules.size()))
	{
		return false;
	}
	// Taken out of the list before the shutdown calls, so code they run no longer finds this
	// module and may change Modules without invalidating Loaded.
	FLoadedModule Loaded = std::move(Modules[Offset]);
	Modules.erase(Modules.begin() + Offset);
	Unload(Loaded);
	return true;
}

void FModuleManager::UnloadAllModules()
{
	// Works from the back, so a module loaded during another's start-up goes before that one.
	// Testing the list afresh in each round allows for shutdown code that changes it.
	while (!Modules.empty())
	{
		FLoadedModule Loaded = std::move(Modules.back());
		Modules.pop_back();
		Unload(Loaded);
	}
}

void FModuleManager::Unload(FLoadedModule& Loaded)
{
	Loaded.Module->OnBeforeUnload();
	Loaded.Module->OnShutdown();
	// The deleting destructor lives in the module's library: it frees the object the way the
	// library allocated it.
	delete Loaded.Module;
	Loaded.Module = nullptr;
	dlclose(Loaded.Library);
}
