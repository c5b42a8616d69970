// The interface through which the host holds a loaded engine module.
#pragma once

#include "CoreTypes.h"

// What a module library's exported C function InitializeModule returns. The module manager
// owns the object from then on and destroys it through its virtual (deleting) destructor, so
// the object is freed by the library that made it.
class CORE_API IEngineModule
{
public:
	virtual ~IEngineModule();

	// Notifications, in the order a host sends them.
	// After the module object has been created, before the module is used.
	virtual void OnStartup() = 0;
	// After the host has reloaded the module's library in place (hosts that reload only).
	virtual void OnReloaded() = 0;
	// Before the module is shut down for unloading, while every other module is still loaded.
	virtual void OnBeforeUnload() = 0;
	// Right before the module object is destroyed.
	virtual void OnShutdown() = 0;

	// Whether the module may be unloaded while the host keeps running.
	virtual bool CanUnloadWhileRunning() const = 0;
	// Whether the host may shut the module down by itself at exit.
	virtual bool CanShutDownAutomatically() const = 0;
	// Whether the module holds gameplay code rather than engine services.
	virtual bool IsGameplayModule() const = 0;
};

// The C entry every module library exports.
using FInitializeModuleFunction = IEngineModule* (*)();
