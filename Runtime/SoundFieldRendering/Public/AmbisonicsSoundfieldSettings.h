// The ambisonics encoding settings and the format's identity.
#pragma once

#include "ISoundfieldFormat.h"
#include "SoundFieldRenderingApi.h"
#include "Names/NameTypes.h"

// The ambisonic order an encoder produces (0 to 5 in use). Created and destroyed through the
// engine allocator. GetUniqueId and Duplicate read Order atomically (relaxed), so they may run
// on the shared default settings while other threads call GetAmbisonicsSourceDefaultSettings;
// a caller of its own that touches the shared object from several threads does the same
// (std::atomic_ref<int32>).
class SOUNDFIELDRENDERING_API FAmbisonicsSoundfieldSettings : public ISoundfieldSettings
{
public:
	int32 Order = 0;

	~FAmbisonicsSoundfieldSettings() override;
	// The order itself: equal orders give equal ids, different orders different ones.
	uint32 GetUniqueId() const override;
	// A new settings object with the same order. Allocates.
	std::unique_ptr<ISoundfieldSettings> Duplicate() const override;

	static void* operator new(SIZE_T Size);
	static void operator delete(void* Pointer) noexcept;
};

// The name under which the format is registered: "Veyra Ambisonics". Set up once, even when
// many threads make the first call together; afterwards it only copies a name (no lock, no
// allocation).
SOUNDFIELDRENDERING_API FName GetVeyraAmbisonicsFormatName();

// The shared default settings for sources, valid for the life of the library and never
// destroyed; its Order is set to 1 on every call, so an order a caller stores there lasts only
// until the next call. Set up once, even when many threads make the first call together; no
// lock and no allocation afterwards.
SOUNDFIELDRENDERING_API FAmbisonicsSoundfieldSettings& GetAmbisonicsSourceDefaultSettings();
