// Parses arbitrary text as a speaker layout file of each kind (the program's own, .ambdec,
// .json) and as an AmbDec preset's decoder matrices. A malformed file must be a reported
// FInterchangeError of one short line, whatever the file holds (deep nesting, long values); a
// file that parses must give a layout the module can use, a decoder whose matrices fit it.
#include "AmbdecDecoderFile.h"
#include "InterchangeError.h"
#include "OneLineMessage.h"
#include "SpeakerLayouts.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
	constexpr std::size_t MaxMessageBytes = 400;
}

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
		catch (const FInterchangeError& Error)
		{
			// Quoted values are cut to a short prefix: no message grows with the file.
			AbortUnlessOneLine(Error.what(), MaxMessageBytes);
		}
	}
	try
	{
		const FAmbdecDecoder Decoder = ParseAmbdecDecoderText(Text, "fuzz.ambdec");
		for (const std::vector<double>& Band : Decoder.Bands)
		{
			if (Band.size() != static_cast<size_t>(Decoder.NumSpeakers * Decoder.GetNumAmbiChannels()))
			{
				std::abort();
			}
			for (const double Gain : Band)
			{
				if (!std::isfinite(Gain))
				{
					std::abort();
				}
			}
		}
	}
	catch (const FInterchangeError& Error)
	{
		AbortUnlessOneLine(Error.what(), MaxMessageBytes);
	}
	return 0;
}
