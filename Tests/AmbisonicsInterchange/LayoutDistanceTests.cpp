/*
 * Checks that speaker distances survive both layout parsers: AmbDec text and JSON are parsed from
 * strings, and the resulting radii are compared. A JSON layout is also formatted and parsed again.
 * Distances of zero or below must raise FInterchangeError with a message that locates the fault.
 */
#include "InterchangeError.h"
#include "LayoutFiles.h"

#include <gtest/gtest.h>

namespace
{
	TEST(LayoutDistances, AmbdecSpeakerLinesAndJsonRadiiGiveEachSpeakersDistance)
	{
		const FSpeakerLayout Ambdec = ParseAmbdecText(
			"/speakers/{\nadd_spkr LF 1.5 30 0\nadd_spkr RF 2.25 -30 0\nadd_spkr Sub 3 0 0\n/}\n", "room.ambdec");
		ASSERT_EQ(Ambdec.Speakers.Num(), 3);
		EXPECT_EQ(Ambdec.Speakers[0].Radius, 1.5f);
		EXPECT_EQ(Ambdec.Speakers[1].Radius, 2.25f);
		EXPECT_EQ(Ambdec.Speakers[2].Radius, 3.0f);

		const FSpeakerLayout Json = ParseJsonLayoutText(R"({"LoudspeakerLayout": {"Loudspeakers": [
			{"Azimuth": 30, "Elevation": 0, "Radius": 2.5, "Channel": 1},
			{"Azimuth": -30, "Elevation": 0, "Channel": 2}]}})",
			"room.json");
		ASSERT_EQ(Json.Speakers.Num(), 2);
		EXPECT_EQ(Json.Speakers[0].Radius, 2.5f);
		// The second speaker gives no Radius, so it gets the default of 1.
		EXPECT_EQ(Json.Speakers[1].Radius, 1.0f);
		// Written back, the radii come back.
		const FSpeakerLayout Again = ParseJsonLayoutText(FormatJsonLayout(Json), "again.json");
		EXPECT_EQ(Again.Speakers[0].Radius, 2.5f);
		EXPECT_EQ(Again.Speakers[1].Radius, 1.0f);
	}

	TEST(LayoutDistances, ADistanceNotAboveZeroIsRefusedByLine)
	{
		// Turns the outcome into text. "accepted" contains neither expected fragment, so a layout
		// that wrongly parses fails the check.
		const auto Message = [](auto&& Parse) {
			try
			{
				Parse();
			}
			catch (const FInterchangeError& Error)
			{
				return std::string(Error.what());
			}
			return std::string("accepted");
		};
		EXPECT_NE(Message([] { ParseAmbdecText("/speakers/{\nadd_spkr LF 0 30 0\n/}\n", "a.ambdec"); })
					  .find("line 2: distance 0 is not above 0"),
			std::string::npos);
		EXPECT_NE(Message([] {
			ParseJsonLayoutText(R"({"LoudspeakerLayout": {"Loudspeakers": [{"Azimuth": 0, "Elevation": 0, "Radius": -1, "Channel": 1}]}})",
				"a.json");
		}).find("Loudspeakers[0].Radius: -1 is not above 0"),
			std::string::npos);
	}
}
