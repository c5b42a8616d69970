// This program's allocation operators go to the engine allocator, so that FScopedAllocationCounter
// sees every allocation the binaural library makes through the standard containers.
#include "Memory/Memory.h"

#include <cstddef>
#include <new>

// Replaces the global allocation operators for the whole program: each form of new here ends in
// FMemory::Malloc and each form of delete in FMemory::Free. The two sides must change together, or
// a block would go back to a heap that did not hand it out.
void* operator new(std::size_t Size)
{
	// The standard asks for a non-null pointer even for 0 bytes, so such a request becomes 1 byte.
	return FMemory::Malloc(Size != 0 ? Size : 1);
}

void* operator new[](std::size_t Size)
{
	return FMemory::Malloc(Size != 0 ? Size : 1);
}

void* operator new(std::size_t Size, std::align_val_t Alignment)
{
	return FMemory::Malloc(Size != 0 ? Size : 1, static_cast<uint32>(Alignment));
}

void* operator new[](std::size_t Size, std::align_val_t Alignment)
{
	return FMemory::Malloc(Size != 0 ? Size : 1, static_cast<uint32>(Alignment));
}

void operator delete(void* Pointer) noexcept
{
	FMemory::Free(Pointer);
}

void operator delete[](void* Pointer) noexcept
{
	FMemory::Free(Pointer);
}

// The size is ignored, since Free finds the block from the pointer alone.
void operator delete(void* Pointer, std::size_t) noexcept
{
	FMemory::Free(Pointer);
}

void operator delete[](void* Pointer, std::size_t) noexcept
{
	FMemory::Free(Pointer);
}

void operator delete(void* Pointer, std::align_val_t) noexcept
{
	FMemory::Free(Pointer);
}

void operator delete[](void* Pointer, std::align_val_t) noexcept
{
	FMemory::Free(Pointer);
}

void operator delete(void* Pointer, std::size_t, std::align_val_t) noexcept
{
	FMemory::Free(Pointer);
}

void operator delete[](void* Pointer, std::size_t, std::align_val_t) noexcept
{
	FMemory::Free(Pointer);
}
