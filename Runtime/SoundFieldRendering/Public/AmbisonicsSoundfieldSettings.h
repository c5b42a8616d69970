// The ambisonics encoding settings and the format's identity.
#pragma once

#include "ISoundfieldFormat.h"
#include "SoundFieldRenderingApi.h"

class FName;

// The ambisonic order an encoder produces (0 to 5 in use). Created and destroyed through the
// engine allocator.
class SOUNDFIELDRENDERING_API FAmbisonicsSoundfieldSettings : public ISoundfieldSettings
{
public:
	int32 Order = 0;

	~FAmbisonicsSoundfieldSettings() override;
	// The order itself: equal orders give equal ids.
	uint32 GetUniqueId() const override;
	std::unique_ptr<ISoundfieldSettings> Duplicate() const override;

	static void* operator new(SIZE_T Size);
	static void operator delete(void* Pointer) noexcept;
};

// The name under which the format is registered: "Veyra Ambisonics". Thread-safe.
SOUNDFIELDRENDERING_API FName GetVeyraAmbisonicsFormatName();

// The shared default settings for sources, valid for the life of the library; its Order is
// set to 1 on every call. Thread-safe.
SOUNDFIELDRENDERING_API FAmbisonicsSoundfieldSettings& GetAmbisonicsSourceDefaultSettings();
