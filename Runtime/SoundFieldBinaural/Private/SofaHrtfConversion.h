// The checks and conversion behind LoadSofaHrtfSet, on a file libmysofa has already parsed.
#pragma once

#include "HrtfSet.h"

#include <string>

struct MYSOFA_HRTF;

// Takes ownership of Hrtf (null when parsing failed with Error) and frees it. What names the
// source in the error line. Exported for the tests, which spoil parsed files.
SOUNDFIELDBINAURAL_API bool ConvertSofaHrtf(MYSOFA_HRTF* Hrtf, int Error, const std::string& What, int32 SampleRate, FHrtfSet& OutSet,
	std::string& OutError);
