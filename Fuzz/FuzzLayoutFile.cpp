// Parses arbitrary text as a speaker layout file of each kind (the program's own, .ambdec,
// .json). A malformed file must be a reported FInterchangeError; a file that parses must give a
// layout the module can use.
#include "InterchangeError.h"
#include "SpeakerLayouts.h"

#include <cmath>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size)
{
	const std::string Text(reinterpret_cast<const char*>(Bytes), Size);
	for (const char* Name : {"fuzz.layout", "fuzz.ambdec", "fuzz.json"})
	{
		try
		{
			const FSpeakerLayout Layout = ParseAnyLayoutText(Text, Name);
			for (const FSpeakerPositionInfo& Speaker : Layout.Speakers)
			{
				if (Speaker.Channel < 0 || !(Speaker.Elevation >= -90.0f && Speaker.Elevation <= 90.0f)
					|| !std::isfinite(Speaker.Azimuth))
				{
					std::abort();
				}
			}
		}
		catch (const FInterchangeError&)
		{
		}
	}
	return 0;
}
