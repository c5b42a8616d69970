/*
 * Allocates and frees settings through FMemory, and reduces identity and duplication to the one
 * Order value.
 */
#include "AmbisonicsSoundfieldSettings.h"

#include "HAL/Memory.h"

#include <cstring>

void* FAmbisonicsSoundfieldSettings::operator new(SIZE_T Size)
{
	return FMemory::Malloc(Size, 16);
}

void FAmbisonicsSoundfieldSettings::operator delete(void* Pointer) noexcept
{
	FMemory::Free(Pointer);
}

FAmbisonicsSoundfieldSettings::~FAmbisonicsSoundfieldSettings() = default;

uint32 FAmbisonicsSoundfieldSettings::GetUniqueId() const
{
	return static_cast<uint32>(Order);
}

std::unique_ptr<ISoundfieldSettings> FAmbisonicsSoundfieldSettings::Duplicate() const
{
	// The class's operator new serves this, so deletion through the interface's virtual destructor
	// reaches the matching FMemory::Free.
	auto* Copy = new FAmbisonicsSoundfieldSettings();
	Copy->Order = Order;
	return std::unique_ptr<ISoundfieldSettings>(Copy);
}
