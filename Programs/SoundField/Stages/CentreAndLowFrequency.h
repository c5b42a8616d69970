// The bed channels that the soundfield leaves out. The encoder skips the low-frequency channel
// and, unless it is the only input, the front centre; the direct decode feeds neither. So that
// render loses neither, they go around the soundfield: straight to the output's own centre and
// low-frequency speakers where it has them; otherwise the centre is split at −3 dB into the
// output's front pair and the low-frequency channel is dropped.
#pragma once

#include "DSP/AlignedFloatBuffer.h"
#include "SpeakerLayouts.h"

#include <string>
#include <vector>

class FCentreAndLowFrequencyRoute
{
public:
	FCentreAndLowFrequencyRoute(const FSpeakerLayout& InputLayout, const FSpeakerLayout& OutputLayout);

	// Adds the bypassed input channels into a block of output speakers of the same frames.
	void AddInto(const AlignedFloatBuffer& Input, AlignedFloatBuffer& InOutSpeakers) const;

	// One line for the user when a bypassed channel cannot go straight to its own speaker,
	// empty otherwise.
	const std::string& GetNote() const { return Note; }

private:
	struct FFeed
	{
		int32 InputChannel;
		int32 OutputChannel;
		float Gain;
	};

	int32 NumInputChannels = 0;
	int32 NumOutputChannels = 0;
	std::vector<FFeed> Feeds;
	std::string Note;
};

// The one-line note for an encode of this layout, naming what the soundfield leaves out, or
// empty when every channel is encoded.
std::string DescribeChannelsLeftOut(const FSpeakerLayout& InputLayout);
