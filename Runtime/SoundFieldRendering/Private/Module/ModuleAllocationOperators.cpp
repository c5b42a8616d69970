// Every allocation compiled into this library goes to the engine allocator. The version script
// (SoundFieldRendering.map) keeps these symbols local, so the host process and the other
// libraries keep their own operators. Consequence: an object allocated by this library must be
// freed by it and the other way round. Library code never frees a standard container, string
// or other heap object that another library allocated.
#include "Memory/Memory.h"

#include <cstddef>
#include <new>

namespace
{
	void* Allocate(std::size_t Size, std::size_t Alignment)
	{
		return FMemory::Malloc(Size != 0 ? Size : 1, static_cast<uint32>(Alignment));
	}

	constexpr std::size_t DefaultAlignment = 16;
}

void* operator new(std::size_t Size)
{
	return Allocate(Size, DefaultAlignment);
}

void* operator new[](std::size_t Size)
{
	return Allocate(Size, DefaultAlignment);
}

void* operator new(std::size_t Size, const std::nothrow_t&) noexcept
{
	return Allocate(Size, DefaultAlignment);
}

void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept
{
	return Allocate(Size, DefaultAlignment);
}

void* operator new(std::size_t Size, std::align_val_t Alignment)
{
	return Allocate(Size, static_cast<std::size_t>(Alignment));
}

void* operator new[](std::size_t Size, std::align_val_t Alignment)
{
	return Allocate(Size, static_cast<std::size_t>(Alignment));
}

void* operator new(std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
	return Allocate(Size, static_cast<std::size_t>(Alignment));
}

void* operator new[](std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
	return Allocate(Size, static_cast<std::size_t>(Alignment));
}

void operator delete(void* Pointer) noexcept
{
	FMemory::Free(Pointer);
}

void operator delete[](void* Pointer) noexcept
{
	FMemory::Free(Pointer);
}

void operator delete(void* Pointer, std::size_t) noexcept
{
	FMemory::Free(Pointer);
}

void operator delete[](void* Pointer, std::size_t) noexcept
{
	FMemory::Free(Pointer);
}

void operator delete(void* Pointer, const std::nothrow_t&) noexcept
{
	FMemory::Free(Pointer);
}

void operator delete[](void* Pointer, const std::nothrow_t&) noexcept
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

void operator delete(void* Pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
	FMemory::Free(Pointer);
}

void operator delete[](void* Pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
	FMemory::Free(Pointer);
}
