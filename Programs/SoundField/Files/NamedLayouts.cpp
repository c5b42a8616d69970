#include "NamedLayouts.h"

#include "AmbisonicsFormat.h"
#include "ProgramError.h"
#include "SoundFieldDecoder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
	struct FNamedLayout
	{
		const char* Name;
		int32 NumChannels;
	};

	// Each name stands for the host device's default layout of its channel count.
	constexpr FNamedLayout NamedLayouts[] = {
		{"mono", 1}, {"stereo", 2}, {"quad", 4}, {"5.1", 6}, {"7.1", 8}, {"7.1.4", 12}};

	// Common places of the mask speakers that no named layout holds.
	struct FUsualPlace
	{
		int32 Channel;
		float Azimuth;
		float Elevation;
	};
	constexpr FUsualPlace UsualPlaces[] = {
		{6, 345.0f, 0.0f}, {7, 15.0f, 0.0f}, {8, 180.0f, 0.0f}, {11, 0.0f, 90.0f}, {13, 0.0f, 45.0f}, {16, 180.0f, 45.0f}};

	// The largest named layout holding the id decides its place (mono puts front left ahead).
	std::optional<FSpeakerPositionInfo> FindPlaceOfChannel(int32 Channel)
	{
		for (auto Named = std::rbegin(NamedLayouts); Named != std::rend(NamedLayouts); ++Named)
		{
			if (const std::optional<FSpeakerLayout> Layout = FindDefaultLayout(Named->NumChannels))
			{
				for (const FSpeakerPositionInfo& Speaker : Layout->Speakers)
				{
					if (Speaker.Channel == Channel)
					{
						return Speaker;
					}
				}
			}
		}
		for (const FUsualPlace& Place : UsualPlaces)
		{
			if (Place.Channel == Channel)
			{
				return FSpeakerPositionInfo{Channel, Place.Azimuth, Place.Elevation, 1.0f};
			}
		}
		return std::nullopt;
	}
}

const std::vector<std::string>& GetNamedLayoutNames()
{
	static const std::vector<std::string> Names = [] {
		std::vector<std::string> Result;
		for (const FNamedLayout& Named : NamedLayouts)
		{
			Result.emplace_back(Named.Name);
		}
		return Result;
	}();
	return Names;
}

std::optional<FSpeakerLayout> FindDefaultLayout(int32 NumChannels)
{
	const TArray<FSpeakerPositionInfo>* Positions = FSoundFieldDecoder::GetDefaultChannelPositions(NumChannels);
	if (Positions == nullptr)
	{
		return std::nullopt;
	}
	for (const FNamedLayout& Named : NamedLayouts)
	{
		if (Named.NumChannels == NumChannels)
		{
			return FSpeakerLayout{Named.Name, *Positions};
		}
	}
	return FSpeakerLayout{std::to_string(NumChannels) + " channels", *Positions};
}

std::optional<FSpeakerLayout> FindNamedLayout(const std::string& Name)
{
	for (const FNamedLayout& Named : NamedLayouts)
	{
		if (Name == Named.Name)
		{
			return FindDefaultLayout(Named.NumChannels);
		}
	}
	return std::nullopt;
}

namespace
{
	FSpeakerLayout ReadNamedLayoutOrFile(const std::string& NameOrFile)
	{
		if (std::optional<FSpeakerLayout> Named = FindNamedLayout(NameOrFile))
		{
			return *Named;
		}
		std::error_code Error;
		const std::filesystem::file_status Status = std::filesystem::status(NameOrFile, Error);
		if (std::filesystem::exists(Status) && !std::filesystem::is_regular_file(Status))
		{
			// Opening a FIFO would wait for a writer; a device or folder holds no layout either.
			throw FProgramError("layout file '" + NameOrFile + "' is not a regular file: a layout file is a text file of "
				"\"channel-id azimuth elevation\" lines");
		}
		std::ifstream File(NameOrFile);
		if (!std::filesystem::is_regular_file(Status) || !File)
		{
			std::string Names;
			for (const std::string& Name : GetNamedLayoutNames())
			{
				Names += (Names.empty() ? "" : ", ") + Name;
			}
			throw FProgramError("unknown layout '" + NameOrFile + "': neither a named layout (" + Names
				+ ") nor a readable layout file");
		}
		std::ostringstream Text;
		Text << File.rdbuf();
		return ParseAnyLayoutText(Text.str(), NameOrFile);
	}
}

FSpeakerLayout ResolveLayout(const std::string& NameOrFile, int32 LfeChannel)
{
	FSpeakerLayout Layout = ReadNamedLayoutOrFile(NameOrFile);
	if (LfeChannel > Layout.Speakers.Num())
	{
		throw FProgramError("--lfe-channel " + std::to_string(LfeChannel) + ": layout '" + Layout.Name + "' has "
			+ std::to_string(Layout.Speakers.Num()) + " speakers");
	}
	if (LfeChannel > 0)
	{
		Layout.Speakers[LfeChannel - 1].Channel = SoundFieldRendering::LowFrequencyChannelId;
	}
	return Layout;
}

FSpeakerLayout MakeLayoutFromChannelIds(const std::vector<int32>& ChannelIds, const std::string& Name)
{
	// The mask of a default layout stands for that layout (5.1 has its rear pair at the sides).
	if (std::optional<FSpeakerLayout> Default = FindDefaultLayout(static_cast<int32>(ChannelIds.size())))
	{
		bool bSameChannels = true;
		for (int32 Index = 0; Index < Default->Speakers.Num(); ++Index)
		{
			bSameChannels = bSameChannels && Default->Speakers[Index].Channel == ChannelIds[Index];
		}
		if (bSameChannels)
		{
			return *Default;
		}
	}
	FSpeakerLayout Layout{Name, {}};
	for (const int32 Channel : ChannelIds)
	{
		const std::optional<FSpeakerPositionInfo> Place = FindPlaceOfChannel(Channel);
		if (!Place)
		{
			throw FProgramError(Name + ": no known place for speaker " + GetChannelName(Channel));
		}
		Layout.Speakers.Add(*Place);
	}
	return Layout;
}
