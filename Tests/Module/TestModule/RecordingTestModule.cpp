// A module library for the module manager's tests: reports every call it receives to the test
// program's exported hook, which also decides whether InitializeModule makes an object.
#include "Modules/ModuleInterface.h"

#include <cstddef>
#include <new>

extern "C" bool OnRecordingTestModuleEvent(const char* Event);

namespace
{
	class FRecordingTestModule final : public IEngineModule
	{
	public:
		~FRecordingTestModule() override { OnRecordingTestModuleEvent("Destroyed"); }

		static void operator delete(void* Pointer, std::size_t Size)
		{
			OnRecordingTestModuleEvent("Freed by the library");
			::operator delete(Pointer, Size);
		}

		void OnStartup() override { OnRecordingTestModuleEvent("OnStartup"); }
		void OnReloaded() override { OnRecordingTestModuleEvent("OnReloaded"); }
		void OnBeforeUnload() override { OnRecordingTestModuleEvent("OnBeforeUnload"); }
		void OnShutdown() override { OnRecordingTestModuleEvent("OnShutdown"); }

		bool CanUnloadWhileRunning() const override { return true; }
		bool CanShutDownAutomatically() const override { return true; }
		bool IsGameplayModule() const override { return true; }
	};
}

extern "C" VY_EXPORT IEngineModule* InitializeModule()
{
	return OnRecordingTestModuleEvent("InitializeModule") ? new FRecordingTestModule() : nullptr;
}
