/*
 * Carries a bed's centre and low-frequency channels past the soundfield into the output speakers.
 * The constructor looks both layouts up by channel id and settles the routing once, as a list of
 * index pairs with gains plus a note on what had to be rerouted or dropped. AddInto then just runs
 * through that list for each frame, and DescribeChannelsLeftOut applies the same lookup to word
 * the note for an encode.
 */
#include "CentreAndLowFrequency.h"

#include "AmbisonicsFormat.h"

namespace
{
	using SoundFieldRendering::FrontCentreChannelId;
	using SoundFieldRendering::LowFrequencyChannelId;

	constexpr int32 FrontLeftChannel = 0;
	constexpr int32 FrontRightChannel = 1;
	constexpr float MinusThreeDecibels = 0.70710677f; // √½: the centre's power shared by two speakers

	int32 FindChannel(const FSpeakerLayout& Layout, int32 ChannelId)
	{
		for (int32 Index = 0; Index < Layout.Speakers.Num(); ++Index)
		{
			if (Layout.Speakers[Index].Channel == ChannelId)
			{
				return Index;
			}
		}
		return -1;
	}

	// The encoder takes a lone centre into the soundfield; only a centre beside other channels
	// is left out.
	int32 FindLeftOutCentre(const FSpeakerLayout& Layout)
	{
		return Layout.Speakers.Num() > 1 ? FindChannel(Layout, FrontCentreChannelId) : -1;
	}
}

FCentreAndLowFrequencyRoute::FCentreAndLowFrequencyRoute(const FSpeakerLayout& InputLayout,
	const FSpeakerLayout& OutputLayout)
	: NumInputChannels(InputLayout.Speakers.Num()), NumOutputChannels(OutputLayout.Speakers.Num())
{
	if (const int32 Centre = FindLeftOutCentre(InputLayout); Centre >= 0)
	{
		const int32 OutputCentre = FindChannel(OutputLayout, FrontCentreChannelId);
		const int32 Left = FindChannel(OutputLayout, FrontLeftChannel);
		const int32 Right = FindChannel(OutputLayout, FrontRightChannel);
		if (OutputCentre >= 0)
		{
			Feeds.push_back({Centre, OutputCentre, 1.0f});
		}
		else if (Left >= 0 && Right >= 0)
		{
			// Two feeds at 0.7071 keep the centre's power: 0.5 + 0.5 = 1. Both front speakers must
			// exist, as one alone would carry half of it.
			Feeds.push_back({Centre, Left, MinusThreeDecibels});
			Feeds.push_back({Centre, Right, MinusThreeDecibels});
			Note = "FC goes at -3 dB into FL and FR";
		}
		else
		{
			Note = "FC is dropped";
		}
	}
	if (const int32 LowFrequency = FindChannel(InputLayout, LowFrequencyChannelId); LowFrequency >= 0)
	{
		if (const int32 OutputLowFrequency = FindChannel(OutputLayout, LowFrequencyChannelId); OutputLowFrequency >= 0)
		{
			Feeds.push_back({LowFrequency, OutputLowFrequency, 1.0f});
		}
		else
		{
			Note += Note.empty() ? "LFE is dropped" : ", LFE is dropped";
		}
	}
	if (!Note.empty())
	{
		// For 5.1 into stereo the text after the colon reads "FC goes at -3 dB into FL and FR, LFE
		// is dropped". A layout with both speakers leaves the note empty.
		Note = "note: '" + OutputLayout.Name + "' has no speaker of its own for them: " + Note;
	}
}

void FCentreAndLowFrequencyRoute::AddInto(const AlignedFloatBuffer& Input, AlignedFloatBuffer& InOutSpeakers) const
{
	if (Feeds.empty() || NumInputChannels < 1 || NumOutputChannels < 1)
	{
		return;
	}
	const int32 NumFrames = Input.Num() / NumInputChannels;
	const float* In = Input.GetData();
	float* Out = InOutSpeakers.GetData();
	// The second condition ends the loop at the last whole output frame, so a speaker block
	// shorter than the input is not written past its end.
	for (int32 Frame = 0; Frame < NumFrames && (Frame + 1) * NumOutputChannels <= InOutSpeakers.Num(); ++Frame)
	{
		for (const FFeed& Feed : Feeds)
		{
			// Adds rather than assigns, so the decoded speakers must already be in the block. From
			// 6 channels to 2, frame 10 takes input channel 2 from sample 62 and adds it to
			// samples 20 and 21.
			Out[Frame * NumOutputChannels + Feed.OutputChannel] += Feed.Gain * In[Frame * NumInputChannels + Feed.InputChannel];
		}
	}
}

std::string DescribeChannelsLeftOut(const FSpeakerLayout& InputLayout)
{
	const bool bCentre = FindLeftOutCentre(InputLayout) >= 0;
	const bool bLowFrequency = FindChannel(InputLayout, LowFrequencyChannelId) >= 0;
	if (!bCentre && !bLowFrequency)
	{
		return std::string();
	}
	const std::string Channels = bCentre && bLowFrequency ? "FC and LFE are" : (bCentre ? "FC is" : "LFE is");
	return "note: " + Channels + " not part of the soundfield: the encoding of '" + InputLayout.Name
		+ "' leaves them out (render passes them around it)";
}
