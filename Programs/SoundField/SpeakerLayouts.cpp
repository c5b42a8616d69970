/*
 * Turns a layout name, the text of a layout file or a list of channel ids into speakers with
 * directions. ResolveLayout tries the names first, then reads a regular file, whose text goes to a
 * parser chosen by file extension. Named layouts take their positions from the defaults of
 * FSoundFieldDecoder, and channel ids draw on the same defaults, first as a whole layout and then
 * speaker by speaker. Input that cannot be used ends in an FProgramError.
 */
#include "SpeakerLayouts.h"

#include "LayoutFiles.h"
#include "ProgramError.h"
#include "SoundFieldDecoder.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <string_view>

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

	// Indexed by channel id, so the order is fixed: id 3 is LFE and id 9 is SL.
	constexpr const char* ChannelNames[] = {"FL", "FR", "FC", "LFE", "BL", "BR", "FLC", "FRC", "BC", "SL", "SR",
		"TC", "TFL", "TFC", "TFR", "TBL", "TBC", "TBR"};

	// Common places of the mask speakers that no named layout holds.
	struct FUsualPlace
	{
		int32 Channel;
		float Azimuth;
		float Elevation;
	};
	constexpr FUsualPlace UsualPlaces[] = {
		{6, 345.0f, 0.0f}, {7, 15.0f, 0.0f}, {8, 180.0f, 0.0f}, {11, 0.0f, 90.0f}, {13, 0.0f, 45.0f}, {16, 180.0f, 45.0f}};

	std::string Trim(const std::string& Text)
	{
		// The carriage return is among the blanks because getline leaves it at the end of a line
		// that ends in CR LF.
		const std::size_t First = Text.find_first_not_of(" \t\r");
		if (First == std::string::npos)
		{
			return {};
		}
		return Text.substr(First, Text.find_last_not_of(" \t\r") - First + 1);
	}

	bool ParseInt(const std::string& Token, long& OutValue)
	{
		char* End = nullptr;
		// strtol sets errno on overflow but does not clear it, so an old error would otherwise
		// refuse a good number. A token such as "3.5" stops at the point and is refused by the
		// terminator test.
		errno = 0;
		OutValue = std::strtol(Token.c_str(), &End, 10);
		return errno == 0 && End != Token.c_str() && *End == '\0';
	}

	bool ParseFloat(const std::string& Token, float& OutValue)
	{
		char* End = nullptr;
		errno = 0;
		OutValue = std::strtof(Token.c_str(), &End);
		// strtof accepts "inf" and "nan" without setting errno, so finiteness is tested
		// separately.
		return errno == 0 && End != Token.c_str() && *End == '\0' && std::isfinite(OutValue);
	}

	// The largest named layout holding the id decides its place (mono puts front left ahead).
	std::optional<FSpeakerPositionInfo> FindPlaceOfChannel(int32 Channel)
	{
		// The table rises in channel count, so walking it backwards asks 7.1.4 first and mono
		// last. Reordering the table would change which place an id gets.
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
	// Built on the first call and kept until the program ends, so the returned reference stays
	// valid.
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
	// Reached when the decoder has a default for a count that the name table does not list.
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

FSpeakerLayout ResolveLayout(const std::string& NameOrFile)
{
	// A name wins over a file called the same; "./stereo" would reach the file.
	if (std::optional<FSpeakerLayout> Named = FindNamedLayout(NameOrFile))
	{
		return *Named;
	}
	std::error_code Error;
	// With an error code this overload does not throw. A missing file then fails the existence
	// test and ends in the unknown-layout message below.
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

FSpeakerLayout ParseLayoutText(const std::string& Text, const std::string& SourceName)
{
	FSpeakerLayout Layout{SourceName, {}};
	std::set<long> SeenChannels;
	std::istringstream Lines(Text);
	std::string Line;
	for (int LineNumber = 1; std::getline(Lines, Line); ++LineNumber)
	{
		// Without a '#', find returns npos and substr keeps the whole line. "3 0 0 # low" becomes
		// "3 0 0", and a line holding only a comment becomes empty and is skipped, though it still
		// counts in the line number.
		const std::string Content = Trim(Line.substr(0, Line.find('#')));
		if (Content.empty())
		{
			continue;
		}
		const std::string Where = "layout file '" + SourceName + "' line " + std::to_string(LineNumber) + ": ";
		std::istringstream Fields(Content);
		std::vector<std::string> Tokens;
		for (std::string Token; Fields >> Token;)
		{
			Tokens.push_back(Token);
		}
		long Channel = 0;
		float Azimuth = 0.0f;
		float Elevation = 0.0f;
		if (Tokens.size() != 3 || !ParseInt(Tokens[0], Channel) || !ParseFloat(Tokens[1], Azimuth)
			|| !ParseFloat(Tokens[2], Elevation))
		{
			throw FProgramError(Where + "expected \"channel-id azimuth elevation\", got \"" + Content + "\"");
		}
		// A long can be wider than int32, so the range is tested before the cast below.
		if (Channel < 0 || Channel > std::numeric_limits<int32>::max())
		{
			throw FProgramError(Where + "channel id " + Tokens[0] + " is not a channel id (0 or more)");
		}
		if (Elevation < -90.0f || Elevation > 90.0f)
		{
			throw FProgramError(Where + "elevation " + Tokens[2] + " is outside -90 to 90");
		}
		// insert reports false in second when the id is already present, which makes one call
		// serve as both test and record.
		if (!SeenChannels.insert(Channel).second)
		{
			throw FProgramError(Where + "channel id " + Tokens[0] + " appears twice");
		}
		Layout.Speakers.Add(FSpeakerPositionInfo{static_cast<int32>(Channel), Azimuth, Elevation, 1.0f});
	}
	if (Layout.Speakers.IsEmpty())
	{
		throw FProgramError("layout file '" + SourceName + "' lists no speakers");
	}
	return Layout;
}

FSpeakerLayout MakeLayoutFromChannelIds(const std::vector<int32>& ChannelIds, const std::string& Name)
{
	// The mask of a default layout stands for that layout (5.1 has its rear pair at the sides).
	if (std::optional<FSpeakerLayout> Default = FindDefaultLayout(static_cast<int32>(ChannelIds.size())))
	{
		// Ids are compared position by position, so the same ids in another order do not match and
		// get their places one by one below. The loop relies on a default layout holding no more
		// speakers than the channel count it was asked for.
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
		// The speakers keep the order of ChannelIds, and a single id without a place refuses the
		// whole layout.
		const std::optional<FSpeakerPositionInfo> Place = FindPlaceOfChannel(Channel);
		if (!Place)
		{
			throw FProgramError(Name + ": no known place for speaker " + GetChannelName(Channel));
		}
		Layout.Speakers.Add(*Place);
	}
	return Layout;
}

FSpeakerLayout ParseAnyLayoutText(const std::string& MarkedText, const std::string& SourceName)
{
	// Editors may begin a UTF-8 file with a byte-order mark.
	constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
	// Left in place, the mark would stick to the first token of a plain layout and stop it from
	// parsing as a number.
	const std::string Text = MarkedText.starts_with(ByteOrderMark) ? MarkedText.substr(ByteOrderMark.size()) : MarkedText;
	// The comparison is case-sensitive: "room.JSON" goes to the plain text parser, as does any
	// name without one of the two extensions.
	const std::string Extension = std::filesystem::path(SourceName).extension().string();
	if (Extension == ".ambdec")
	{
		return ParseAmbdecText(Text, SourceName);
	}
	if (Extension == ".json")
	{
		return ParseJsonLayoutText(Text, SourceName);
	}
	return ParseLayoutText(Text, SourceName);
}

std::string GetChannelName(int32 Channel)
{
	// Ids above the base print as their distance from it, so the base plus 3 gives "#3". Other ids
	// use the table, or "ch" and the id when they lie outside it.
	if (Channel > GetNumberedChannelId(0))
	{
		return std::string("#").append(std::to_string(Channel - GetNumberedChannelId(0)));
	}
	constexpr int32 NumNames = static_cast<int32>(sizeof(ChannelNames) / sizeof(ChannelNames[0]));
	return Channel >= 0 && Channel < NumNames ? ChannelNames[Channel] : "ch" + std::to_string(Channel);
}

std::string DescribeSpeakers(const FSpeakerLayout& Layout)
{
	std::ostringstream Text;
	for (const FSpeakerPositionInfo& Speaker : Layout.Speakers)
	{
		// tellp is 0 before the first speaker is written, so the two-space separator appears only
		// between entries, as in "FL 330/0  FR 30/0".
		Text << (Text.tellp() > 0 ? "  " : "") << GetChannelName(Speaker.Channel) << ' ' << Speaker.Azimuth << '/'
			 << Speaker.Elevation;
	}
	return Text.str();
}
