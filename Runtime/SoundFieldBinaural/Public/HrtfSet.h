// A set of head-related impulse responses read from a SOFA file, resampled to the stream's rate.
#pragma once

#include "DirectionConventions.h"
#include "SoundFieldBinauralApi.h"

#include <cstddef>
#include <string>
#include <vector>

// Ear 0 is the left ear, ear 1 the right one.
struct SOUNDFIELDBINAURAL_API FHrtfSet
{
	int32 SampleRate = 0;
	int32 NumTaps = 0;
	std::vector<FCounterClockwiseDegrees> Directions; // the measured directions, as in SOFA files
	std::vector<float> Taps; // [direction][ear][tap]

	int32 GetNumDirections() const { return static_cast<int32>(Directions.size()); }
	const float* GetImpulseResponse(int32 Direction, int32 Ear) const
	{
		return Taps.data() + (static_cast<std::size_t>(Direction) * 2 + Ear) * NumTaps;
	}
};

// The MIT KEMAR set that Debian's libmysofa ships (package libmysofa1).
inline constexpr const char* DefaultSofaPath = "/usr/share/libmysofa/default.sofa";

// The longest response a set may carry, its delay included: measured free-field sets hold a few
// milliseconds; longer ones are a room or a corrupt header.
inline constexpr double MaxHrtfResponseSeconds = 0.1;

// The most memory the conversion of a SOFA file of FileBytes bytes may take for one array (the
// delayed responses, then the resampled ones): 64 MiB plus 32 times the file's size. A file
// that would need more is refused before anything is allocated.
SOUNDFIELDBINAURAL_API std::size_t GetSofaMemoryBudget(std::size_t FileBytes);

// Reads a SOFA file of the SimpleFreeFieldHRIR convention and resamples it to SampleRate.
// On success fills OutSet and returns true. On failure (missing, corrupt or truncated file, not
// a regular file, other than 2 receivers or 3 coordinates, no positions, no taps, taps that are
// not finite, a delay that is not finite, negative or longer than MaxHrtfResponseSeconds with
// the response, a sample rate that cannot be used, a set that would take more memory than
// GetSofaMemoryBudget) leaves OutSet empty, writes one line for the user into OutError and
// returns false. Only regular files are opened, so a FIFO never blocks the call.
// Allocates and reads the file: never on the audio thread.
SOUNDFIELDBINAURAL_API bool LoadSofaHrtfSet(const std::string& Path, int32 SampleRate, FHrtfSet& OutSet, std::string& OutError);

// The same from a SOFA file's bytes in memory.
SOUNDFIELDBINAURAL_API bool LoadSofaHrtfSetFromMemory(
	const void* Data, std::size_t Size, int32 SampleRate, FHrtfSet& OutSet, std::string& OutError);
