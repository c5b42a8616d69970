// Parses arbitrary text as a speaker layout file. A malformed file must be a reported
// FProgramError; a file that parses must give a layout the module can use.
#include "ProgramError.h"
#include "SpeakerLayouts.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size)
{
	const std::string Text(reinterpret_cast<const char*>(Bytes), Size);
	try
	{
		const FSpeakerLayout Layout = ParseLayoutText(Text, "fuzz.layout");
		for (const FSpeakerPositionInfo& Speaker : Layout.Speakers)
		{
			if (Speaker.Channel < 0 || !(Speaker.Elevation >= -90.0f && Speaker.Elevation <= 90.0f))
			{
				std::abort();
			}
		}
	}
	catch (const FProgramError&)
	{
	}
	return 0;
}
