#include "AmbisonicsSoundfieldSettings.h"

#include "Memory/Memory.h"

#include <atomic>
#include <new>

void* FAmbisonicsSoundfieldSettings::operator new(SIZE_T Size)
{
	return FMemory::Malloc(Size, 16);
}

void FAmbisonicsSoundfieldSettings::operator delete(void* Pointer) noexcept
{
	FMemory::Free(Pointer);
}

namespace
{
	// The shared default settings are stored into by every caller of
	// GetAmbisonicsSourceDefaultSettings, from any thread, while a factory may be reading them:
	// Order is read and written atomically (relaxed; every store writes the same value), which
	// keeps the plain int32 field, its layout and its value.
	int32 LoadOrder(const FAmbisonicsSoundfieldSettings& Settings)
	{
		return std::atomic_ref<int32>(const_cast<int32&>(Settings.Order)).load(std::memory_order_relaxed);
	}
}

FAmbisonicsSoundfieldSettings::~FAmbisonicsSoundfieldSettings() = default;

uint32 FAmbisonicsSoundfieldSettings::GetUniqueId() const
{
	return static_cast<uint32>(LoadOrder(*this));
}

std::unique_ptr<ISoundfieldSettings> FAmbisonicsSoundfieldSettings::Duplicate() const
{
	auto* Copy = new FAmbisonicsSoundfieldSettings();
	Copy->Order = LoadOrder(*this);
	return std::unique_ptr<ISoundfieldSettings>(Copy);
}

FName GetVeyraAmbisonicsFormatName()
{
	// A name holds only an index into the process-wide table: nothing to destroy.
	static const FName FormatName(u"Veyra Ambisonics", EFindName::FindOrAdd);
	return FormatName;
}

FAmbisonicsSoundfieldSettings& GetAmbisonicsSourceDefaultSettings()
{
	// Built in static storage and never destroyed: it outlives every caller that still holds
	// the reference, and unloading the library leaks nothing.
	alignas(16) static unsigned char Storage[sizeof(FAmbisonicsSoundfieldSettings)];
	static FAmbisonicsSoundfieldSettings* const Settings = ::new (Storage) FAmbisonicsSoundfieldSettings();
	// Every caller stores the same value; the relaxed atomic store keeps concurrent callers and
	// readers (GetUniqueId, Duplicate) from racing on it.
	std::atomic_ref<int32>(Settings->Order).store(1, std::memory_order_relaxed);
	return *Settings;
}
