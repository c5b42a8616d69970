/*
 * The module manager is tested with real shared libraries: the sound field module from the host's
 * folder and a small test module that reports what happens to it. That module calls back into this
 * program, which appends each event to a global list and answers whether the module should be
 * created. The tests compare the list with the expected order and ask the dynamic loader whether
 * the library is still open. Both globals are shared between tests, so each test that uses them
 * sets them first.
 */
#include "Memory/Memory.h"
#include "Modules/ModuleManager.h"
#include "SoundFieldRenderingModule.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace
{
	std::vector<std::string> TestModuleEvents;
	bool bTestModuleCreates = true;

	// Gives "/a" for "/a/b.so"; a path without a slash comes back whole, since rfind then returns
	// npos.
	std::string DirectoryOf(const std::string& Path)
	{
		return Path.substr(0, Path.rfind('/'));
	}

	std::string CoreLibraryDirectory()
	{
		Dl_info Info{};
		// dladdr names the library that holds this function, so the expected folder comes from the
		// running process rather than from a fixed path.
		EXPECT_NE(dladdr(reinterpret_cast<void*>(&FMemory::Malloc), &Info), 0);
		return DirectoryOf(Info.dli_fname);
	}

	bool IsLibraryOpen(const std::string& Path)
	{
		// RTLD_NOLOAD returns a handle only if the library is already loaded. That handle adds a
		// reference, so it must be closed again or the check itself would keep the library open.
		void* Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_NOLOAD);
		if (Handle != nullptr)
		{
			dlclose(Handle);
		}
		return Handle != nullptr;
	}

	const std::string TestModulePath = VY_TEST_MODULE_DIRECTORY "/libVyRecordingTestModule.so";
}

// Called by the recording test module's library.
extern "C" VY_EXPORT bool OnRecordingTestModuleEvent(const char* Event)
{
	// Stores a copy of the text, which stays valid after the library that passed it is unloaded.
	TestModuleEvents.emplace_back(Event);
	return bTestModuleCreates;
}

TEST(ModuleManager, LoadsTheSoundfieldModuleFromTheHostLibraryFolder)
{
	FModuleManager Manager;
	std::string Reason;
	IEngineModule* Module = Manager.LoadModule("SoundFieldRendering", &Reason);
	ASSERT_NE(Module, nullptr) << Reason;
	EXPECT_NE(dynamic_cast<FSoundFieldRenderingModule*>(Module), nullptr);
	EXPECT_EQ(Manager.GetModule("SoundFieldRendering"), Module);
	const std::string Filename = Manager.GetModuleFilename("SoundFieldRendering");
	EXPECT_EQ(Filename, CoreLibraryDirectory() + "/libSoundFieldRendering.so");
	EXPECT_TRUE(Module->CanUnloadWhileRunning());
	EXPECT_TRUE(Module->CanShutDownAutomatically());
	EXPECT_FALSE(Module->IsGameplayModule());

	// Loading again hands back the same module without making another.
	const FScopedAllocationCounter Counter;
	EXPECT_EQ(Manager.LoadModule("SoundFieldRendering"), Module);
	EXPECT_EQ(Counter.Allocations(), 0u);

	// Unloading destroys the object inside the library, back to the engine allocator.
	EXPECT_TRUE(Manager.UnloadModule("SoundFieldRendering"));
	// The counter has been running since before the repeated load, so the one free is the module
	// object's.
	EXPECT_EQ(Counter.Frees(), 1u);
	EXPECT_EQ(Manager.GetModule("SoundFieldRendering"), nullptr);
	EXPECT_EQ(Manager.GetModuleFilename("SoundFieldRendering"), "");
	EXPECT_FALSE(Manager.UnloadModule("SoundFieldRendering"));
}

TEST(ModuleManager, SendsTheNotificationsInOrderAndDestroysThroughTheLibrary)
{
	TestModuleEvents.clear();
	bTestModuleCreates = true;
	{
		FModuleManager Manager;
		EXPECT_EQ(Manager.LoadModule("VyRecordingTestModule"), nullptr); // not in the host folder
		TestModuleEvents.clear();
		Manager.AddModuleDirectory(VY_TEST_MODULE_DIRECTORY);
		IEngineModule* Module = Manager.LoadModule("VyRecordingTestModule");
		ASSERT_NE(Module, nullptr);
		EXPECT_TRUE(Module->IsGameplayModule());
		EXPECT_EQ(Manager.GetModuleFilename("VyRecordingTestModule"), TestModulePath);
		EXPECT_EQ(TestModuleEvents, (std::vector<std::string>{"InitializeModule", "OnStartup"}));
		EXPECT_TRUE(IsLibraryOpen(TestModulePath));
		TestModuleEvents.clear();
		EXPECT_TRUE(Manager.UnloadModule("VyRecordingTestModule"));
		EXPECT_EQ(TestModuleEvents,
			(std::vector<std::string>{"OnBeforeUnload", "OnShutdown", "Destroyed", "Freed by the library"}));
		EXPECT_FALSE(IsLibraryOpen(TestModulePath));

		// Whatever is still loaded when the manager goes is unloaded the same way.
		ASSERT_NE(Manager.LoadModule("VyRecordingTestModule"), nullptr);
		// Drops the load events, so that what remains comes from the manager's destructor at the
		// end of this scope.
		TestModuleEvents.clear();
	}
	EXPECT_EQ(TestModuleEvents, (std::vector<std::string>{"OnBeforeUnload", "OnShutdown", "Destroyed", "Freed by the library"}));
	EXPECT_FALSE(IsLibraryOpen(TestModulePath));
}

TEST(ModuleManager, AModuleWhoseEntryReturnsNullIsNotKept)
{
	TestModuleEvents.clear();
	bTestModuleCreates = false;
	FModuleManager Manager;
	// The directory is given with a trailing slash here, a spelling the manager must accept too.
	Manager.AddModuleDirectory(VY_TEST_MODULE_DIRECTORY "/");
	std::string Reason;
	EXPECT_EQ(Manager.LoadModule("VyRecordingTestModule", &Reason), nullptr);
	// Restored straight after the load, so that a failed expectation below cannot leave it false
	// for another test.
	bTestModuleCreates = true;
	EXPECT_NE(Reason.find("returned null"), std::string::npos) << Reason;
	// No OnStartup and no shutdown events: there was never a module object to notify.
	EXPECT_EQ(TestModuleEvents, (std::vector<std::string>{"InitializeModule"}));
	EXPECT_EQ(Manager.GetModule("VyRecordingTestModule"), nullptr);
	EXPECT_FALSE(IsLibraryOpen(TestModulePath));
}

TEST(ModuleManager, RefusesWhatItCannotLoad)
{
	FModuleManager Manager;
	Manager.AddModuleDirectory(VY_TEST_MODULE_DIRECTORY);
	// A symbol lookup through a library handle also searches the libraries it depends on. The
	// dependent library would therefore seem to have an entry point, which the manager must
	// recognise as belonging to another library.
	const struct
	{
		const char* Name;
		const char* ReasonPart;
	} Cases[] = {
		{"NoSuchModuleAnywhere", "cannot open libNoSuchModuleAnywhere.so"},
		{"VyEngine", "exports no InitializeModule"}, // a host library, not a module
		{"VyDependentTestLibrary", "exports no InitializeModule of its own"}, // links the module
		{"", "invalid module name"},
		{"../lib/SoundFieldRendering", "invalid module name"},
	};
	for (const auto& Case : Cases)
	{
		std::string Reason;
		EXPECT_EQ(Manager.LoadModule(Case.Name, &Reason), nullptr) << Case.Name;
		// Only a part of the message is matched, so the wording around it may change.
		EXPECT_NE(Reason.find(Case.ReasonPart), std::string::npos) << Case.Name << ": " << Reason;
		EXPECT_EQ(Manager.GetModule(Case.Name), nullptr);
	}
	EXPECT_EQ(Manager.LoadModule("NoSuchModuleAnywhere"), nullptr); // no reason asked for
}
