// Speaker layouts: a layout's speakers, layout text read, speakers named.
//
// Positions follow FSpeakerPositionInfo: channel ids in WAVEFORMATEXTENSIBLE speaker order,
// azimuth in degrees clockwise seen from above with 0 straight ahead, elevation in degrees
// above the horizontal plane.
#pragma once

#include "AmbisonicsInterchangeApi.h"
#include "SoundfieldSpeakerPositions.h"

#include <string>
#include <vector>

struct FSpeakerLayout
{
	std::string Name; // the layout's name, or the file it came from
	TArray<FSpeakerPositionInfo> Speakers; // one per channel, in channel order
};

// Parses layout text: one speaker per line, "channel-id azimuth elevation" separated by
// blanks; '#' starts a comment, blank lines are skipped. Channel ids are distinct and not
// negative, elevations lie within −90 to 90. Throws FInterchangeError naming SourceName and the
// line for anything else.
AMBISONICSINTERCHANGE_API FSpeakerLayout ParseLayoutText(const std::string& Text, const std::string& SourceName);

// Parses a layout file by its extension: .ambdec and .json as LayoutFiles.h says, anything
// else as ParseLayoutText.
AMBISONICSINTERCHANGE_API FSpeakerLayout ParseAnyLayoutText(const std::string& Text, const std::string& SourceName);

// "FL", "FR", "FC", "LFE", ... for the WAVEFORMATEXTENSIBLE ids 0 to 17, "#n" for the speaker
// of output channel n of a layout file of another tool (LayoutFiles.h), "ch<id>" otherwise.
AMBISONICSINTERCHANGE_API std::string GetChannelName(int32 Channel);

// The channel id GetChannelName gives Name ("FL" 0, ..., "TBR" 17, "ch<id>" for an id from 18
// below the numbered ids), or −1 for any other name ("#n" included).
AMBISONICSINTERCHANGE_API int32 FindChannelIdOfName(const std::string& Name);

// The layout's speakers as text, e.g. "FL 330/0  FR 30/0".
AMBISONICSINTERCHANGE_API std::string DescribeSpeakers(const FSpeakerLayout& Layout);
