// Layout files that are deep or long: each refused with one short line, whatever its size.
#include "InterchangeError.h"
#include "LayoutFiles.h"
#include "MessageQuoting.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	// An IEM layout whose first speaker's Azimuth is Azimuth.
	std::string WithAzimuth(const std::string& Azimuth)
	{
		return "{\"LoudspeakerLayout\": {\"Loudspeakers\": [{\"Azimuth\": " + Azimuth
			+ ", \"Elevation\": 0, \"Channel\": 1}]}}";
	}

	// Azimuth nested in Depth lists: the document's own four levels and Depth more.
	std::string Nested(int Depth)
	{
		return std::string(static_cast<std::size_t>(Depth), '[') + "1" + std::string(static_cast<std::size_t>(Depth), ']');
	}

	std::string ErrorOf(const std::string& Text)
	{
		try
		{
			ParseJsonLayoutText(Text, "x.json");
		}
		catch (const FInterchangeError& Error)
		{
			return Error.what();
		}
		return "parsed";
	}

	TEST(LayoutFileMessages, NestingIsRefusedBeyondTheLimitBeforeAnythingRecurses)
	{
		const std::string TooDeep = "layout file 'x.json' nests lists and objects deeper than 100 levels";
		// Root, layout, list and entry are four levels; 96 lists more reach the limit of 100, and
		// that value is cut like any other long value.
		EXPECT_EQ(ErrorOf(WithAzimuth(Nested(96))), "layout file 'x.json': LoudspeakerLayout.Loudspeakers[0].Azimuth: "
			+ QuoteForMessage(Nested(96), "") + " is not a number");
		EXPECT_EQ(ErrorOf(WithAzimuth(Nested(97))), TooDeep);
		EXPECT_EQ(ErrorOf(WithAzimuth(Nested(100000))), TooDeep);
		// Objects count as lists do.
		std::string Objects;
		for (int Level = 0; Level < 200; ++Level)
		{
			Objects += "{\"a\": ";
		}
		EXPECT_EQ(ErrorOf(WithAzimuth(Objects + "1" + std::string(200, '}'))), TooDeep);
	}

	// A list of Count zeros.
	std::string Zeros(int Count)
	{
		std::string List = "[0";
		for (int Index = 1; Index < Count; ++Index)
		{
			List += ",0";
		}
		return List + "]";
	}

	TEST(LayoutFileMessages, MoreValuesThanAnyLayoutHoldsAreRefused)
	{
		// Four objects and lists of the layout, the Azimuth's list, its Elevation and Channel:
		// seven values beside the zeros.
		EXPECT_EQ(ErrorOf(WithAzimuth(Zeros(99994))), "layout file 'x.json' holds more than 100000 values, more than any layout of up to 1024 speakers");
		EXPECT_EQ(ErrorOf(WithAzimuth(Zeros(99993))).find("holds more than"), std::string::npos);
	}

	TEST(LayoutFileMessages, LongValuesAreCutToAPrefixWithTheirLength)
	{
		const std::string Long(20'000'000, 'x');
		EXPECT_EQ(ErrorOf(WithAzimuth(std::string("\"") + Long + "\"")), "layout file 'x.json': LoudspeakerLayout.Loudspeakers[0].Azimuth: \""
			+ std::string(63, 'x') + "… (20000002 bytes) is not a number");
		// A string that never ends: nlohmann's last token is cut the same way.
		const std::string Unended = ErrorOf(WithAzimuth(std::string("\"") + std::string(100000, 'y')));
		EXPECT_NE(Unended.find(std::string("last read: '\"") + std::string(63, 'y') + "…' ("), std::string::npos) << Unended;
		EXPECT_LT(Unended.size(), 400u) << Unended;
		// A number beyond a double: nlohmann quotes all its digits.
		EXPECT_EQ(ErrorOf(WithAzimuth(std::string(5000, '9'))), "layout file 'x.json' is not JSON: [json.exception.out_of_range.406] "
			"number overflow parsing '" + std::string(64, '9') + "…' (5000 bytes)");
		// AmbDec tokens and the program's own lines.
		try
		{
			ParseAmbdecText("/speakers/{\nadd_spkr LF 1.5 45 -91." + std::string(100000, '0') + "\n/}\n", "x.ambdec");
			ADD_FAILURE();
		}
		catch (const FInterchangeError& Error)
		{
			EXPECT_EQ(std::string(Error.what()), "layout file 'x.ambdec' line 2: elevation -91." + std::string(60, '0')
				+ "… (100004 bytes) is outside -90 to 90");
		}
		try
		{
			ParseAnyLayoutText("0 30 " + std::string(5000, 'z') + "\n", "x.txt");
			ADD_FAILURE();
		}
		catch (const FInterchangeError& Error)
		{
			EXPECT_EQ(std::string(Error.what()), "layout file 'x.txt' line 1: expected \"channel-id azimuth elevation\", got \"0 30 "
				+ std::string(59, 'z') + "…\" (5005 bytes)");
		}
	}

	TEST(LayoutFileMessages, QuotingCutsAtAWholeCharacter)
	{
		EXPECT_EQ(QuoteForMessage("short"), "'short'");
		EXPECT_EQ(QuoteForMessage(std::string(64, 'a')), std::string("'") + std::string(64, 'a') + "'");
		EXPECT_EQ(QuoteForMessage(std::string(65, 'a')), std::string("'") + std::string(64, 'a') + "…' (65 bytes)");
		// "é" is two bytes: the one that would be split at byte 64 is left out whole.
		std::string Accents(63, 'a');
		for (int Count = 0; Count < 10; ++Count)
		{
			Accents += "é";
		}
		EXPECT_EQ(QuoteForMessage(Accents), std::string("'") + std::string(63, 'a') + "…' (83 bytes)");
		EXPECT_EQ(QuoteName(std::string(1024, 'n')), std::string("'") + std::string(1024, 'n') + "'");
		EXPECT_EQ(QuoteName(std::string(1025, 'n')), std::string("'") + std::string(1024, 'n') + "…' (1025 bytes)");
	}
}
