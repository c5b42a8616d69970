/*
 * Reads loudspeaker layouts from AmbDec text or JSON, and writes them as JSON. Both readers gather
 * speakers in a map keyed by output channel, counted from 1, with azimuths counter-clockwise as in
 * the files. A shared last step turns the map into a list whose position is the output channel,
 * with azimuths clockwise and gaps filled by low-frequency entries. The writer goes the other way:
 * it leaves those entries out and numbers the rest by position, so the gaps reappear on reading.
 */
#include "LayoutFiles.h"

#include "AmbdecLineTokens.h"
#include "AmbisonicsFormat.h"
#include "DirectionConventions.h"
#include "InterchangeError.h"
#include "MessageQuoting.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace
{
	constexpr int32 FirstNumberedChannelId = 1000;
	constexpr int32 LowFrequencyChannel = SoundFieldRendering::LowFrequencyChannelId;
	// Also bounds the list that MakeNumberedLayout builds, since it fills gaps: a lone speaker on
	// channel 1024 gives 1024 entries.
	constexpr int32 MaxChannelNumber = 1024;

	// One speaker as the file gives it. The JSON reader initialises the first two members by
	// position, so azimuth and elevation must stay first and in this order.
	struct FNumberedSpeaker
	{
		double Azimuth = 0.0; // counter-clockwise
		double Elevation = 0.0;
		int32 Channel = -1; // the speaker's own id (a subwoofer, a named speaker), −1 for its numbered id
		double Distance = 1.0; // metres
	};

	// AmbDec has no low-frequency marker: a speaker named sub, subwoofer or lfe (any case, a
	// number after it, as in Sub2 or LFE-1) is the low-frequency speaker. Not "sw": rigs named
	// by the compass have a south-west speaker.
	bool IsSubwooferName(const std::string& Name)
	{
		std::string Lower;
		for (const char Letter : Name)
		{
			// The cast matters for bytes above 127: tolower is undefined for negative values other
			// than EOF.
			Lower += static_cast<char>(std::tolower(static_cast<unsigned char>(Letter)));
		}
		// Digits go first, then separators: "LFE-1" becomes "lfe-1", "lfe-" and at last "lfe". A
		// name of digits alone ends up empty and does not match.
		const std::size_t End = Lower.find_last_not_of("0123456789");
		Lower.erase(End == std::string::npos ? 0 : End + 1);
		while (!Lower.empty() && (Lower.back() == '-' || Lower.back() == '_'))
		{
			Lower.pop_back();
		}
		return Lower == "sub" || Lower == "subwoofer" || Lower == "lfe";
	}

	// The speakers in channel order, the channels left out silent.
	FSpeakerLayout MakeNumberedLayout(const std::map<int32, FNumberedSpeaker>& Speakers, const std::string& Name)
	{
		FSpeakerLayout Layout{Name, {}};
		// The map is sorted, so its last key is the highest channel in use.
		const int32 LastChannel = Speakers.empty() ? 0 : Speakers.rbegin()->first;
		for (int32 Number = 1; Number <= LastChannel; ++Number)
		{
			const auto Found = Speakers.find(Number);
			// Speakers on channels 1 and 3 give three entries, the second a placeholder with the
			// low-frequency id, so that channel 3 stays third.
			Layout.Speakers.Add(Found == Speakers.end()
					? FSpeakerPositionInfo{LowFrequencyChannel, 0.0f, 0.0f, 1.0f}
					: FSpeakerPositionInfo{Found->second.Channel >= 0 ? Found->second.Channel : GetNumberedChannelId(Number),
						  static_cast<float>(ToClockwiseAzimuthInFullTurn(Found->second.Azimuth)),
						  static_cast<float>(Found->second.Elevation), static_cast<float>(Found->second.Distance)});
		}
		return Layout;
	}

	// The whole token must be a finite number: "30deg", "inf" and an empty token fail.
	bool ParseNumber(const std::string& Token, double& OutValue)
	{
		char* End = nullptr;
		OutValue = std::strtod(Token.c_str(), &End);
		return End != Token.c_str() && *End == '\0' && std::isfinite(OutValue);
	}

	using FJson = nlohmann::json;

	// A JSON value in a message: its text, cut to a short prefix with its length. The depth
	// limit keeps dump()'s recursion short.
	std::string DescribeValue(const FJson& Value)
	{
		return QuoteForMessage(Value.dump(), "");
	}

	// nlohmann's message with the token it quotes ("last read: '…'", "number overflow parsing
	// '…'") cut short.
	std::string DescribeParseError(const std::string& Message)
	{
		// The token may itself hold quotation marks, so it is taken from the first mark to the
		// last. With no mark, or only one, the whole message is shortened instead.
		const std::size_t TokenStart = Message.find('\'');
		const std::size_t TokenEnd = Message.rfind('\'');
		if (TokenStart == std::string::npos || TokenEnd == TokenStart)
		{
			return QuoteForMessage(Message, "", MaxQuotedNameBytes);
		}
		return Message.substr(0, TokenStart)
			+ QuoteForMessage(std::string_view(Message).substr(TokenStart + 1, TokenEnd - TokenStart - 1))
			+ QuoteForMessage(std::string_view(Message).substr(TokenEnd + 1), "", MaxQuotedNameBytes);
	}

	// The result refers into Object, which must outlive it. Testing for an object first turns a
	// list or a number in its place into the same "no key" report.
	const FJson& Member(const FJson& Object, const char* Key, const std::string& Where)
	{
		if (!Object.is_object() || !Object.contains(Key))
		{
			throw FInterchangeError(Where + ": no key \"" + Key + "\"");
		}
		return Object.at(Key);
	}

	// Integers and fractions both pass; a number written as a string, such as "30", is refused.
	double NumberOf(const FJson& Entry, const char* Key, const std::string& Where)
	{
		const FJson& Value = Member(Entry, Key, Where);
		if (!Value.is_number() || !std::isfinite(Value.get<double>()))
		{
			throw FInterchangeError(Where + "." + Key + ": " + DescribeValue(Value) + " is not a number");
		}
		return Value.get<double>();
	}
}

// Channel 1 gets id 1001.
int32 GetNumberedChannelId(int32 Number)
{
	return FirstNumberedChannelId + Number;
}

// Channels follow the sequence of the add_spkr lines: the first is 1, and the optional connection
// field is not used. Lines outside the /speakers/ section are passed over, so a full decoder
// preset can be read for its layout.
FSpeakerLayout ParseAmbdecText(const std::string& Text, const std::string& SourceName)
{
	std::map<int32, FNumberedSpeaker> Speakers;
	std::istringstream Lines(Text);
	std::string Line;
	bool bInSpeakers = false;
	bool bSawSpeakers = false;
	int32 NextChannel = 1;
	for (int LineNumber = 1; std::getline(Lines, Line); ++LineNumber)
	{
		const std::vector<std::string> Tokens = AmbdecLineTokens(Line);
		if (Tokens.empty())
		{
			continue;
		}
		const std::string Where = "layout file " + QuoteName(SourceName) + " line " + std::to_string(LineNumber) + ": ";
		if (Tokens[0] == "/speakers/{")
		{
			bInSpeakers = bSawSpeakers = true;
		}
		else if (Tokens[0] == "/}")
		{
			bInSpeakers = false;
		}
		else if (bInSpeakers)
		{
			double Distance = 0.0;
			FNumberedSpeaker Speaker;
			// The count is tested before the fields are read, so a short line is reported rather
			// than indexed past its end.
			if (Tokens[0] != "add_spkr" || Tokens.size() < 5 || !ParseNumber(Tokens[2], Distance)
				|| !ParseNumber(Tokens[3], Speaker.Azimuth) || !ParseNumber(Tokens[4], Speaker.Elevation))
			{
				throw FInterchangeError(Where + "expected \"add_spkr name distance azimuth elevation [connection]\"");
			}
			if (Speaker.Elevation < -90.0 || Speaker.Elevation > 90.0)
			{
				throw FInterchangeError(Where + "elevation " + QuoteForMessage(Tokens[4], "") + " is outside -90 to 90");
			}
			if (!(Distance > 0.0))
			{
				throw FInterchangeError(Where + "distance " + Tokens[2] + " is not above 0");
			}
			if (NextChannel > MaxChannelNumber)
			{
				throw FInterchangeError(Where + "more than " + std::to_string(MaxChannelNumber) + " speakers");
			}
			Speaker.Distance = Distance;
			// −1 makes MakeNumberedLayout give the speaker the id of its channel number.
			Speaker.Channel = IsSubwooferName(Tokens[1]) ? LowFrequencyChannel : -1;
			Speakers[NextChannel++] = Speaker;
		}
	}
	if (!bSawSpeakers || Speakers.empty())
	{
		throw FInterchangeError("layout file " + QuoteName(SourceName) + " has no speakers (no add_spkr lines in /speakers/{ ... /})");
	}
	return MakeNumberedLayout(Speakers, SourceName);
}

FSpeakerLayout ParseJsonLayoutText(const std::string& Text, const std::string& SourceName)
{
	const std::string File = "layout file " + QuoteName(SourceName);
	FJson Document;
	try
	{
		// The parser itself keeps its own stack; the depth limit is for what reads the document
		// afterwards (dump() recurses). The count of values bounds the document's memory, and
		// with it what nlohmann's destructor allocates to take a large document apart.
		std::size_t NumValues = 0;
		// The callback runs while the text is being parsed, so a document beyond either limit is
		// stopped before it is built in full.
		Document = FJson::parse(Text, [&File, &NumValues](int Depth, FJson::parse_event_t Event, FJson&) {
			const bool bOpens = Event == FJson::parse_event_t::object_start || Event == FJson::parse_event_t::array_start;
			// The outermost list or object opens at depth 0, so exactly MaxJsonLayoutDepth levels
			// are allowed.
			if (bOpens && Depth >= MaxJsonLayoutDepth)
			{
				throw FInterchangeError(File + " nests lists and objects deeper than "
					+ std::to_string(MaxJsonLayoutDepth) + " levels");
			}
			// A list or object counts once, when it opens, and keys do not count: {"a": [1, 2]}
			// makes four values.
			if ((bOpens || Event == FJson::parse_event_t::value) && ++NumValues > MaxJsonLayoutValues)
			{
				throw FInterchangeError(File + " holds more than " + std::to_string(MaxJsonLayoutValues)
					+ " values, more than any layout of up to 1024 speakers");
			}
			// Returning false would drop the value from the document.
			return true;
		});
	}
	catch (const FJson::exception& Error) // syntax, or a number out of range
	{
		throw FInterchangeError(File + " is not JSON: " + DescribeParseError(Error.what()));
	}
	// When both keys are present, LoudspeakerLayout wins; when neither is, the report asks for
	// GenericLayout.
	const bool bIem = Document.is_object() && Document.contains("LoudspeakerLayout");
	const char* LayoutKey = bIem ? "LoudspeakerLayout" : "GenericLayout";
	const char* ListKey = bIem ? "Loudspeakers" : "Elements";
	const FJson& List = Member(Member(Document, LayoutKey, File), ListKey, File + ": " + LayoutKey);
	if (!List.is_array())
	{
		throw FInterchangeError(File + ": " + LayoutKey + "." + ListKey + " is not a list");
	}
	std::map<int32, FNumberedSpeaker> Speakers;
	std::set<int32> NamedIds;
	for (std::size_t Index = 0; Index < List.size(); ++Index)
	{
		const std::string Where = File + ": " + LayoutKey + "." + ListKey + "[" + std::to_string(Index) + "]";
		const FJson& Entry = List[Index];
		if (Entry.is_object() && Entry.contains("IsImaginary"))
		{
			const FJson& Imaginary = Entry.at("IsImaginary");
			if (!Imaginary.is_boolean())
			{
				throw FInterchangeError(Where + ".IsImaginary: " + DescribeValue(Imaginary) + " is not true or false");
			}
			// Skipped before the other keys are read, so an imaginary speaker needs no channel or
			// position.
			if (Imaginary.get<bool>())
			{
				continue;
			}
		}
		FNumberedSpeaker Speaker{NumberOf(Entry, "Azimuth", Where), NumberOf(Entry, "Elevation", Where)};
		if (Speaker.Elevation < -90.0 || Speaker.Elevation > 90.0)
		{
			throw FInterchangeError(Where + ".Elevation: " + DescribeValue(Entry.at("Elevation")) + " is outside -90 to 90");
		}
		if (Entry.contains("Radius"))
		{
			// Without a Radius the default of 1 metre stands.
			Speaker.Distance = NumberOf(Entry, "Radius", Where);
			if (!(Speaker.Distance > 0.0))
			{
				throw FInterchangeError(Where + ".Radius: " + Entry.at("Radius").dump() + " is not above 0");
			}
		}
		const FJson& Channel = Member(Entry, "Channel", Where);
		// 3.0 is refused, being no JSON integer. An unsigned value too large for int64_t turns
		// negative in the conversion and fails the lower bound.
		if (!Channel.is_number_integer() || Channel.get<int64_t>() < 1 || Channel.get<int64_t>() > MaxChannelNumber)
		{
			throw FInterchangeError(
				Where + ".Channel: " + DescribeValue(Channel) + " is not a channel number from 1 to " + std::to_string(MaxChannelNumber));
		}
		const int32 Number = static_cast<int32>(Channel.get<int64_t>());
		// A name the program writes (FL, ..., ch20) gives the speaker its id back; other names
		// leave it numbered.
		if (Entry.contains("Name") && Entry.at("Name").is_string())
		{
			Speaker.Channel = FindChannelIdOfName(Entry.at("Name").get<std::string>());
			// Each named id may occur once; numbered speakers, with a negative Channel here, are
			// not tracked.
			if (Speaker.Channel >= 0 && !NamedIds.insert(Speaker.Channel).second)
			{
				throw FInterchangeError(Where + ".Name: " + Entry.at("Name").dump() + " names a second speaker");
			}
		}
		// emplace does not overwrite, so a repeated channel shows up as a failed insertion.
		if (!Speakers.emplace(Number, Speaker).second)
		{
			throw FInterchangeError(Where + ".Channel: channel " + std::to_string(Number) + " appears twice");
		}
	}
	// Reached with an empty list as well as with one of imaginary speakers only.
	if (Speakers.empty())
	{
		throw FInterchangeError(File + " has no real loudspeakers");
	}
	return MakeNumberedLayout(Speakers, SourceName);
}

std::string FormatJsonLayout(const FSpeakerLayout& Layout)
{
	FJson Loudspeakers = FJson::array();
	for (int32 Index = 0; Index < Layout.Speakers.Num(); ++Index)
	{
		const FSpeakerPositionInfo& Speaker = Layout.Speakers[Index];
		// Subwoofers and gap placeholders share this id and are both left out. Index still
		// advances: with such an entry in fourth place, the speakers around it are written as
		// channels 3 and 5.
		if (Speaker.Channel == LowFrequencyChannel)
		{
			continue;
		}
		FJson Entry{{"Azimuth", ToCounterClockwiseAzimuthInHalfTurn(Speaker.Azimuth)},
			{"Elevation", static_cast<double>(Speaker.Elevation)}, {"Radius", static_cast<double>(Speaker.Radius)},
			{"IsImaginary", false}, {"Channel", Index + 1}, {"Gain", 1.0}};
		// The speaker's name keeps its id through a round trip; a numbered speaker is known by
		// its channel already.
		if (FindChannelIdOfName(GetChannelName(Speaker.Channel)) == Speaker.Channel)
		{
			Entry["Name"] = GetChannelName(Speaker.Channel);
		}
		Loudspeakers.push_back(Entry);
	}
	// ParseJsonLayoutText does not read these names back; it names the layout after its
	// SourceName.
	const FJson Document{{"Name", Layout.Name},
		{"Description", "Loudspeaker layout " + Layout.Name + "; azimuths counter-clockwise, degrees"},
		{"LoudspeakerLayout", FJson{{"Name", Layout.Name}, {"Loudspeakers", Loudspeakers}}}};
	// dump throws when a string, such as the layout's name, is not valid UTF-8.
	return Document.dump(2) + "\n";
}
