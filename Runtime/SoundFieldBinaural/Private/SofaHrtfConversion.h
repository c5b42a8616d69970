// The checks and conversion behind LoadSofaHrtfSet, on a file libmysofa has already parsed.
#pragma once

#include "HrtfSet.h"

#include <cstddef>
#include <string>

struct MYSOFA_HRTF;

// Takes ownership of Hrtf (null when parsing failed with Error) and frees it. What names the
// source in the error line; FileBytes, the size of the file it was read from, sets the memory
// budget (GetSofaMemoryBudget). Exported for the tests, which spoil parsed files.
SOUNDFIELDBINAURAL_API bool ConvertSofaHrtf(MYSOFA_HRTF* Hrtf, int Error, const std::string& What, int32 SampleRate,
	std::size_t FileBytes, FHrtfSet& OutSet, std::string& OutError);
