#include "Memory/Memory.h"
#include "SoundFieldRenderingModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(ModuleObject, IsAllocatedAndFreedByTheLibraryThroughTheEngineAllocator)
{
	const FScopedAllocationCounter Counter;
	IEngineModule* Module = InitializeModule();
	// The library's plain new: one pointer's worth, 16-byte aligned, from the engine allocator.
	const uint64 ModuleAllocations = Counter.Allocations();
	const int64 ModuleBytes = Counter.LiveBytesDelta();

	// This program's own operators are not the library's: they leave the counters alone.
	void* Own = ::operator new(64);
	::operator delete(Own);
	const uint64 AllocationsAfterOwn = Counter.Allocations();
	const uint64 FreesAfterOwn = Counter.Frees();

	ASSERT_NE(Module, nullptr);
	EXPECT_NE(dynamic_cast<FSoundFieldRenderingModule*>(Module), nullptr);
	EXPECT_EQ(ModuleAllocations, 1u);
	EXPECT_EQ(ModuleBytes, static_cast<int64>(FMemory::QuantizeSize(sizeof(void*))));
	EXPECT_EQ(reinterpret_cast<uintptr_t>(Module) % 16, 0u);
	EXPECT_EQ(AllocationsAfterOwn, 1u);
	EXPECT_EQ(FreesAfterOwn, 0u);

	delete Module; // through the deleting destructor, inside the library
	EXPECT_EQ(Counter.Frees(), 1u);
	EXPECT_EQ(Counter.LiveBytesDelta(), 0);
}

TEST(ModuleObject, AnswersItsQueriesAndItsNotificationsChangeNothing)
{
	IEngineModule* Module = InitializeModule();
	unsigned char Before[sizeof(FSoundFieldRenderingModule)];
	std::memcpy(Before, static_cast<const void*>(Module), sizeof(Before));

	Module->OnStartup();
	Module->OnReloaded();
	Module->OnBeforeUnload();
	Module->OnShutdown();

	EXPECT_EQ(std::memcmp(Before, static_cast<const void*>(Module), sizeof(Before)), 0);
	EXPECT_TRUE(Module->CanUnloadWhileRunning());
	EXPECT_TRUE(Module->CanShutDownAutomatically());
	EXPECT_FALSE(Module->IsGameplayModule());
	delete Module;
}
