// The named speaker layouts (the host device's defaults), layout files found by name or path,
// and layouts rebuilt from the channel ids of a file's channel mask.
#pragma once

#include "SpeakerLayouts.h"

#include <optional>
#include <string>
#include <vector>

// The named layouts in listing order: mono, stereo, quad, 5.1, 7.1, 7.1.4.
const std::vector<std::string>& GetNamedLayoutNames();

// The named layout, or nothing for an unknown name. Needs the host engine (HostEngine.h).
std::optional<FSpeakerLayout> FindNamedLayout(const std::string& Name);

// The host device's default layout for a channel count, or nothing when it has none.
std::optional<FSpeakerLayout> FindDefaultLayout(int32 NumChannels);

// A named layout, else the layout file of that path (.ambdec, .json or the program's own
// text); with LfeChannel (1 up, 0 for none) that speaker of it is the low-frequency speaker,
// for files that cannot say so. Throws FProgramError for a name that is neither, for a
// malformed file and for an LfeChannel beyond the layout's speakers.
FSpeakerLayout ResolveLayout(const std::string& NameOrFile, int32 LfeChannel = 0);

// The speakers of these channel ids: the default layout for their count when it has exactly
// these ids, else each speaker at its usual place (the place its id has in the largest named
// layout holding it, else the common place of that speaker). Throws FProgramError for an id
// without a place.
FSpeakerLayout MakeLayoutFromChannelIds(const std::vector<int32>& ChannelIds, const std::string& Name);
