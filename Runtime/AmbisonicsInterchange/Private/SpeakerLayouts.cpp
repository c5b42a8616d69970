/*
 * Reads loudspeaker layouts from text and translates between channel ids and their short names.
 * ParseAnyLayoutText chooses the reader by the extension of the source name; texts that are
 * neither AmbDec nor JSON go to ParseLayoutText, which takes one speaker per line. GetChannelName
 * and FindChannelIdOfName share the ChannelNames table, and DescribeSpeakers uses the former to
 * print a layout on one line.
 */
#include "SpeakerLayouts.h"

#include "InterchangeError.h"
#include "LayoutFiles.h"
#include "MessageQuoting.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>
#include <string_view>

namespace
{
	// An entry's index is its channel id, from FL at 0 to TBR at 17, so inserting one in the
	// middle renumbers those after it.
	constexpr const char* ChannelNames[] = {"FL", "FR", "FC", "LFE", "BL", "BR", "FLC", "FRC", "BC", "SL", "SR",
		"TC", "TFL", "TFC", "TFR", "TBL", "TBC", "TBR"};

	// The carriage return is trimmed too, because getline leaves it at the end of lines that end
	// in CR LF.
	std::string Trim(const std::string& Text)
	{
		const std::size_t First = Text.find_first_not_of(" \t\r");
		if (First == std::string::npos)
		{
			return {};
		}
		return Text.substr(First, Text.find_last_not_of(" \t\r") - First + 1);
	}

	// Accepts a token only as a whole: "12a" stops before its end and is refused. errno is cleared
	// first because strtol sets it on overflow but does not reset it on success.
	bool ParseInt(const std::string& Token, long& OutValue)
	{
		char* End = nullptr;
		errno = 0;
		OutValue = std::strtol(Token.c_str(), &End, 10);
		return errno == 0 && End != Token.c_str() && *End == '\0';
	}

	// strtof also accepts "inf" and "nan"; the isfinite test refuses them.
	bool ParseFloat(const std::string& Token, float& OutValue)
	{
		char* End = nullptr;
		errno = 0;
		OutValue = std::strtof(Token.c_str(), &End);
		return errno == 0 && End != Token.c_str() && *End == '\0' && std::isfinite(OutValue);
	}
}

FSpeakerLayout ParseLayoutText(const std::string& Text, const std::string& SourceName)
{
	FSpeakerLayout Layout{SourceName, {}};
	std::set<long> SeenChannels;
	std::istringstream Lines(Text);
	std::string Line;
	for (int LineNumber = 1; std::getline(Lines, Line); ++LineNumber)
	{
		// Without a '#', find returns npos and substr keeps the whole line. Skipped lines still
		// count, so messages give the line number an editor shows.
		const std::string Content = Trim(Line.substr(0, Line.find('#')));
		if (Content.empty())
		{
			continue;
		}
		const std::string Where = "layout file " + QuoteName(SourceName) + " line " + std::to_string(LineNumber) + ": ";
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
			throw FInterchangeError(Where + "expected \"channel-id azimuth elevation\", got " + QuoteForMessage(Content, "\""));
		}
		// long can be wider than int32, so the upper bound keeps the cast below exact.
		if (Channel < 0 || Channel > std::numeric_limits<int32>::max())
		{
			throw FInterchangeError(Where + "channel id " + QuoteForMessage(Tokens[0], "") + " is not a channel id (0 or more)");
		}
		if (Elevation < -90.0f || Elevation > 90.0f)
		{
			throw FInterchangeError(Where + "elevation " + QuoteForMessage(Tokens[2], "") + " is outside -90 to 90");
		}
		if (!SeenChannels.insert(Channel).second)
		{
			throw FInterchangeError(Where + "channel id " + QuoteForMessage(Tokens[0], "") + " appears twice");
		}
		Layout.Speakers.Add(FSpeakerPositionInfo{static_cast<int32>(Channel), Azimuth, Elevation, 1.0f});
	}
	if (Layout.Speakers.IsEmpty())
	{
		throw FInterchangeError("layout file " + QuoteName(SourceName) + " lists no speakers");
	}
	return Layout;
}

FSpeakerLayout ParseAnyLayoutText(const std::string& MarkedText, const std::string& SourceName)
{
	// Editors may begin a UTF-8 file with a byte-order mark.
	constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
	// Removed before any reader sees the text: left in place, the mark would be part of the first
	// token and ParseInt would refuse it.
	const std::string Text = MarkedText.starts_with(ByteOrderMark) ? MarkedText.substr(ByteOrderMark.size()) : MarkedText;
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

// Ids above GetNumberedChannelId(0) show as "#n", those in the table by name, and others as "ch"
// and the id: 20 gives "ch20".
std::string GetChannelName(int32 Channel)
{
	if (Channel > GetNumberedChannelId(0))
	{
		return std::string("#").append(std::to_string(Channel - GetNumberedChannelId(0)));
	}
	constexpr int32 NumNames = static_cast<int32>(sizeof(ChannelNames) / sizeof(ChannelNames[0]));
	return Channel >= 0 && Channel < NumNames ? ChannelNames[Channel] : "ch" + std::to_string(Channel);
}

int32 FindChannelIdOfName(const std::string& Name)
{
	constexpr int32 NumNames = static_cast<int32>(sizeof(ChannelNames) / sizeof(ChannelNames[0]));
	for (int32 Channel = 0; Channel < NumNames; ++Channel)
	{
		if (Name == ChannelNames[Channel])
		{
			return Channel;
		}
	}
	long Id = 0;
	// The digit test refuses the sign or space that strtol would skip, as in "ch+20". Ids that
	// have a name are refused in this form: "ch3" gives -1, since 3 is LFE.
	if (Name.size() > 2 && Name.compare(0, 2, "ch") == 0 && std::isdigit(static_cast<unsigned char>(Name[2]))
		&& ParseInt(Name.substr(2), Id) && Id >= NumNames && Id < GetNumberedChannelId(0))
	{
		return static_cast<int32>(Id);
	}
	return -1;
}

std::string DescribeSpeakers(const FSpeakerLayout& Layout)
{
	std::ostringstream Text;
	for (const FSpeakerPositionInfo& Speaker : Layout.Speakers)
	{
		// tellp() is 0 until something is written, so the gap goes only between speakers: "FL
		// -30/0  FR 30/0".
		Text << (Text.tellp() > 0 ? "  " : "") << GetChannelName(Speaker.Channel) << ' ' << Speaker.Azimuth << '/'
			 << Speaker.Elevation;
	}
	return Text.str();
}
