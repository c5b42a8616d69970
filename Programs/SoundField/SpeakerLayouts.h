// Speaker layouts: the named ones (the host device's defaults), layout files, and layouts
// rebuilt from the channel ids of a file's channel mask.
//
// Positions follow FSpeakerPositionInfo: channel ids in WAVEFORMATEXTENSIBLE speaker order,
// azimuth in degrees clockwise seen from above with 0 straight ahead, elevation in degrees
// above the horizontal plane.
#pragma once

#include "SoundfieldSpeakerPositions.h"

#include <optional>
#include <string>
#include <vector>

struct FSpeakerLayout
{
	std::string Name; // the layout's name, or the file it came from
	TArray<FSpeakerPositionInfo> Speakers; // one per channel, in channel order
};

// The named layouts in listing order: mono, stereo, quad, 5.1, 7.1, 7.1.4.
const std::vector<std::string>& GetNamedLayoutNames();

// The named layout, or nothing for an unknown name. Needs the host engine (HostEngine.h).
std::optional<FSpeakerLayout> FindNamedLayout(const std::string& Name);

// The host device's default layout for a channel count, or nothing when it has none.
std::optional<FSpeakerLayout> FindDefaultLayout(int32 NumChannels);

// A named layout, else the layout file of that path (.ambdec, .json or the program's own
// text). Throws FProgramError for a name that is neither, and for a malformed file.
FSpeakerLayout ResolveLayout(const std::string& NameOrFile);

// Parses layout text: one speaker per line, "channel-id azimuth elevation" separated by
// blanks; '#' starts a comment, blank lines are skipped. Channel ids are distinct and not
// negative, elevations lie within −90 to 90. Throws FProgramError naming SourceName and the
// line for anything else.
FSpeakerLayout ParseLayoutText(const std::string& Text, const std::string& SourceName);

// Parses a layout file by its extension: .ambdec and .json as LayoutFiles.h says, anything
// else as ParseLayoutText.
FSpeakerLayout ParseAnyLayoutText(const std::string& Text, const std::string& SourceName);

// The speakers of these channel ids: the default layout for their count when it has exactly
// these ids, else each speaker at its usual place (the place its id has in the largest named
// layout holding it, else the common place of that speaker). Throws FProgramError for an id
// without a place.
FSpeakerLayout MakeLayoutFromChannelIds(const std::vector<int32>& ChannelIds, const std::string& Name);

// "FL", "FR", "FC", "LFE", ... for the WAVEFORMATEXTENSIBLE ids 0 to 17, "#n" for the speaker
// of output channel n of a layout file of another tool (LayoutFiles.h), "ch<id>" otherwise.
std::string GetChannelName(int32 Channel);

// The layout's speakers as text, e.g. "FL 330/0  FR 30/0".
std::string DescribeSpeakers(const FSpeakerLayout& Layout);
