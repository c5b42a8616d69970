// The module's allocation operators, compiled into this program so that each form can be
// called: in the library they are local symbols. Here they are the whole program's operators.
#include "Memory/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace
{
	// A table pairs forms of operator new with forms of operator delete, and one test sends each
	// pair through an allocation and a release while a scoped counter watches the engine
	// allocator. It checks the address, the usable size, the live bytes and the number of calls.
	// The other tests cover zero-byte requests, null pointers and ordinary new expressions. Where
	// a counter is used, its values are copied into locals before the expectations that use them.
	struct FForm
	{
		const char* Name;
		std::size_t Size;
		std::size_t Alignment; // what the block must be aligned to
		// The table's lambdas capture nothing, so they convert to plain function pointers and
		// calling them needs no storage that could disturb the counts.
		void* (*Allocate)(std::size_t Size);
		// Receives the same Size that was requested, as sized delete requires; the unsized forms
		// ignore it.
		void (*Free)(void* Pointer, std::size_t Size);
	};

	// Both are stricter than the 16 bytes expected of the plain forms. A table row's Alignment
	// must agree with the constant its lambdas pass, because aligned delete has to be given the
	// alignment used for new.
	constexpr std::align_val_t Align64{64};
	constexpr std::align_val_t Align256{256};
	const std::nothrow_t& NoThrow = std::nothrow;

	// Every new form, each paired with delete forms so that all twelve are used.
	const FForm Forms[] = {
		{"new / delete", 24, 16, [](std::size_t S) { return ::operator new(S); }, [](void* P, std::size_t) { ::operator delete(P); }},
		{"new(0) / sized delete", 0, 16, [](std::size_t S) { return ::operator new(S); }, [](void* P, std::size_t S) { ::operator delete(P, S); }},
		{"new / nothrow delete", 100, 16, [](std::size_t S) { return ::operator new(S); }, [](void* P, std::size_t) { ::operator delete(P, NoThrow); }},
		{"new[] / delete[]", 40, 16, [](std::size_t S) { return ::operator new[](S); }, [](void* P, std::size_t) { ::operator delete[](P); }},
		{"new[] / sized delete[]", 1, 16, [](std::size_t S) { return ::operator new[](S); }, [](void* P, std::size_t S) { ::operator delete[](P, S); }},
		{"new[] / nothrow delete[]", 0, 16, [](std::size_t S) { return ::operator new[](S); }, [](void* P, std::size_t) { ::operator delete[](P, NoThrow); }},
		{"nothrow new", 33, 16, [](std::size_t S) { return ::operator new(S, NoThrow); }, [](void* P, std::size_t) { ::operator delete(P); }},
		{"nothrow new[]", 17, 16, [](std::size_t S) { return ::operator new[](S, NoThrow); }, [](void* P, std::size_t) { ::operator delete[](P); }},
		{"aligned new / aligned delete", 10, 64, [](std::size_t S) { return ::operator new(S, Align64); }, [](void* P, std::size_t) { ::operator delete(P, Align64); }},
		{"aligned new / sized aligned delete", 300, 256, [](std::size_t S) { return ::operator new(S, Align256); }, [](void* P, std::size_t S) { ::operator delete(P, S, Align256); }},
		{"aligned new / nothrow aligned delete", 0, 64, [](std::size_t S) { return ::operator new(S, Align64); }, [](void* P, std::size_t) { ::operator delete(P, Align64, NoThrow); }},
		{"aligned new[] / aligned delete[]", 64, 64, [](std::size_t S) { return ::operator new[](S, Align64); }, [](void* P, std::size_t) { ::operator delete[](P, Align64); }},
		{"aligned new[] / sized aligned delete[]", 5, 256, [](std::size_t S) { return ::operator new[](S, Align256); }, [](void* P, std::size_t S) { ::operator delete[](P, S, Align256); }},
		{"aligned new[] / nothrow aligned delete[]", 8, 64, [](std::size_t S) { return ::operator new[](S, Align64); }, [](void* P, std::size_t) { ::operator delete[](P, Align64, NoThrow); }},
		{"aligned nothrow new", 12, 64, [](std::size_t S) { return ::operator new(S, Align64, NoThrow); }, [](void* P, std::size_t) { ::operator delete(P, Align64); }},
		{"aligned nothrow new[]", 0, 256, [](std::size_t S) { return ::operator new[](S, Align256, NoThrow); }, [](void* P, std::size_t) { ::operator delete[](P, Align256); }},
	};
}

TEST(ModuleAllocationOperators, EveryFormGoesToTheEngineAllocator)
{
	for (const FForm& Form : Forms)
	{
		// Counters are read before any test macro runs: in this program they allocate too.
		const FScopedAllocationCounter Counter;
		void* Block = Form.Allocate(Form.Size);
		const uint64 Allocations = Counter.Allocations();
		const int64 LiveBytes = Counter.LiveBytesDelta();
		// The usable size has to be asked for while the block is still live, hence before Free.
		const SIZE_T Usable = FMemory::GetAllocSize(Block);
		Form.Free(Block, Form.Size);
		const uint64 Frees = Counter.Frees();
		const int64 LiveBytesAfter = Counter.LiveBytesDelta();

		SCOPED_TRACE(Form.Name);
		ASSERT_NE(Block, nullptr);
		EXPECT_EQ(Allocations, 1u);
		// An aligned row tests the address against its own alignment: the 300-byte block must
		// start at a multiple of 256.
		EXPECT_EQ(reinterpret_cast<uintptr_t>(Block) % Form.Alignment, 0u);
		// A request of 0 bytes is served as 1 byte: a real, distinct block.
		const SIZE_T Expected = FMemory::QuantizeSize(Form.Size != 0 ? Form.Size : 1);
		// Expected is worked out from the size alone, so aligned forms are held to the same usable
		// size as plain ones.
		EXPECT_EQ(Usable, Expected);
		// Live bytes are counted at the rounded size, not the requested one.
		EXPECT_EQ(LiveBytes, static_cast<int64>(Expected));
		EXPECT_EQ(Frees, 1u);
		// A return to zero shows that the release took off as many bytes as the allocation had
		// added.
		EXPECT_EQ(LiveBytesAfter, 0);
	}
}

TEST(ModuleAllocationOperators, ZeroByteRequestsGiveDistinctBlocks)
{
	// Both blocks must be live together: if the first were freed before the second request, the
	// allocator could hand out the same address again.
	void* First = ::operator new(0);
	void* Second = ::operator new(0);
	EXPECT_NE(First, Second);
	::operator delete(First);
	::operator delete(Second);
}

TEST(ModuleAllocationOperators, EveryDeleteFormAcceptsNull)
{
	// All twelve delete forms get null, and none may reach the counter as a free.
	const FScopedAllocationCounter Counter;
	::operator delete(nullptr);
	::operator delete[](nullptr);
	::operator delete(nullptr, std::size_t(8));
	::operator delete[](nullptr, std::size_t(8));
	::operator delete(nullptr, NoThrow);
	::operator delete[](nullptr, NoThrow);
	::operator delete(nullptr, Align64);
	::operator delete[](nullptr, Align64);
	::operator delete(nullptr, std::size_t(8), Align64);
	::operator delete[](nullptr, std::size_t(8), Align64);
	::operator delete(nullptr, Align64, NoThrow);
	::operator delete[](nullptr, Align64, NoThrow);
	const uint64 Frees = Counter.Frees();
	EXPECT_EQ(Frees, 0u);
}

TEST(ModuleAllocationOperators, NewExpressionsUseThemToo)
{
	const FScopedAllocationCounter Counter;
	// The array of doubles uses the plain array form. The struct's alignment of 128 exceeds the
	// default for new, so the compiler picks the overload taking std::align_val_t.
	auto* Values = new double[3]{1.0, 2.0, 3.0};
	struct alignas(128) FOverAligned
	{
		float Value = 0.0f;
	};
	auto* OverAligned = new FOverAligned();
	// Keeps the compiler from leaving out allocations whose blocks are never looked at.
	asm volatile("" : : "r"(Values), "r"(OverAligned) : "memory");
	const uint64 Allocations = Counter.Allocations();
	// Worked out before the delete, since a pointer's value must not be relied on once its block
	// is freed.
	const bool bAligned = reinterpret_cast<uintptr_t>(OverAligned) % 128 == 0;
	delete OverAligned;
	delete[] Values;
	const uint64 Frees = Counter.Frees();
	EXPECT_EQ(Allocations, 2u);
	EXPECT_TRUE(bAligned);
	EXPECT_EQ(Frees, 2u);
}
