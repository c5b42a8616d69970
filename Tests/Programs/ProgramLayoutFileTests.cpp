// Layout files of other tools (IEM and SPARTA JSON, AmbDec presets) and named layouts written
// as JSON. Their azimuths are counter-clockwise: a speaker at −90 there is at the right.
#include "ProgramTestSupport.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>

using namespace ProgramTest;

namespace
{
	// Replaces whatever the file held. The temporary stream closes at the end of the statement, so
	// the text is on disk before a program run reads it.
	void WriteText(const std::filesystem::path& Path, const std::string& Text)
	{
		std::ofstream(Path) << Text;
	}

	// Adds a short mono tone to the base fixture. DecodeSourceAt pans that tone to one direction
	// and decodes it, so the channel levels show which output channel a layout file gave to the
	// speaker in that direction.
	class SoundFieldProgramLayoutFiles : public FProgramTest
	{
	protected:
		void SetUp() override
		{
			FProgramTest::SetUp();
			WriteAudio(Path("mono.wav"), MakeSine(4800, 440.0, 0.25f));
		}

		// A source panned to Azimuth (clockwise) at order 3, decoded to Layout.
		FAudio DecodeSourceAt(const std::string& Azimuth, const std::string& Layout)
		{
			// Both commands write to fixed names, so each call overwrites source.wav and out.wav.
			// The samples come back in memory, which lets a test hold the results of two calls
			// side by side.
			RunOk({"pan", "mono.wav", "-o", "source.wav", "--order", "3", "--azimuth", Azimuth, "-q"});
			// Layout is passed on as it stands, so it may be a file in the test folder or the name
			// of a built-in layout such as 7.1.
			RunOk({"decode", "source.wav", "-o", "out.wav", "--layout", Layout, "-q"});
			return ReadAudio(Path("out.wav"));
		}
	};

	// Channels 3, 1 and 5 (out of order), an imaginary speaker below, channels 2 and 4 left out.
	constexpr const char* IemLayout = R"({
  "Name": "test",
  "LoudspeakerLayout": {
    "Name": "test",
    "Loudspeakers": [
      {"Azimuth": -90.0, "Elevation": 0.0, "Radius": 1.0, "IsImaginary": false, "Channel": 3, "Gain": 1.0},
      {"Azimuth": 90.0, "Elevation": 0.0, "Radius": 1.0, "IsImaginary": false, "Channel": 1, "Gain": 1.0},
      {"Azimuth": 0.0, "Elevation": -90.0, "Radius": 1.0, "IsImaginary": true, "Channel": 6, "Gain": 0.0},
      {"Azimuth": 180.0, "Elevation": 10.0, "Radius": 1.0, "IsImaginary": false, "Channel": 5, "Gain": 1.0}
    ]
  }
})";

	// Here the list sits under GenericLayout and Elements instead of LoudspeakerLayout and
	// Loudspeakers, and the numbers are written as integers. Counter-clockwise, 45 is front left,
	// so channels 1 to 4 are front left, front right, back left and back right.
	constexpr const char* SpartaLayout = R"({"Name": "quad", "Description": "",
  "GenericLayout": {"Name": "quad", "Description": "", "Elements": [
    {"Azimuth": 45, "Elevation": 0, "Radius": 1, "IsImaginary": false, "Channel": 1, "Gain": 1},
    {"Azimuth": -45, "Elevation": 0, "Radius": 1, "IsImaginary": false, "Channel": 2, "Gain": 1},
    {"Azimuth": 135, "Elevation": 0, "Radius": 1, "IsImaginary": false, "Channel": 3, "Gain": 1},
    {"Azimuth": -135, "Elevation": 0, "Radius": 1, "IsImaginary": false, "Channel": 4, "Gain": 1}]}})";

	// The speakers go round the square from front left, so the third line is back right, while
	// channel 3 of the SPARTA quad is back left. The same index therefore stands for different
	// corners in the two files. The matrix has one row for four speakers; the test relies on the
	// add_spkr positions alone.
	constexpr const char* AmbdecLayout = R"(# AmbDec configuration
/description  square, test
/version      3
/dec/chan_mask    f
/dec/freq_bands   1
/dec/speakers     4
/dec/coeff_scale  fuma
/speakers/{
#          id  dist    azim   elev    conn
add_spkr   LF  1.500   45.0   0.0     system:playback_1
add_spkr   RF  1.500  -45.0   0.0     system:playback_2
add_spkr   RB  1.500 -135.0   0.0     system:playback_3
add_spkr   LB  1.500  135.0   0.0     system:playback_4
/}
/matrix/{
order_gain     1.0 1.0 0.0 0.0
add_row   0.35 0.35 0.35 0.0
/}
)";
}

// Each source is panned straight at one speaker, whose channel must then be the loudest. A reader
// that took the file's azimuths as clockwise would swap the sides: for iem.json a source at 90
// would peak at index 0 instead of 2.
TEST_F(SoundFieldProgramLayoutFiles, OtherToolsLayoutsPutEachSpeakerAtItsChannelAndTheRightAtTheRight)
{
	WriteText(Path("iem.json"), IemLayout);
	WriteText(Path("sparta.json"), SpartaLayout);
	WriteText(Path("square.ambdec"), AmbdecLayout);
	struct FCase
	{
		std::string Layout;
		std::string Azimuth; // clockwise, where the source is panned
		// The highest channel number of a real speaker, not the number of speakers: iem.json has
		// three real speakers but gives 5 channels, and its imaginary speaker on channel 6 adds
		// none.
		int NumChannels;
		// Counted from 0, while the channel numbers in the JSON files start at 1.
		int Loudest;
		std::vector<int> Silent;
	};
	// A clockwise azimuth becomes the file's by subtracting it from 360 where needed: 225 is 135
	// there, and 45 is 315, written as -45.
	const std::vector<FCase> Cases = {
		{"iem.json", "90", 5, 2, {1, 3}}, // right: channel 3 (index 2); channels 2 and 4 are no speakers
		{"iem.json", "270", 5, 0, {1, 3}}, // left: channel 1
		{"iem.json", "180", 5, 4, {1, 3}}, // behind: channel 5
		{"sparta.json", "45", 4, 1, {}}, // front right: channel 2 at −45
		{"sparta.json", "225", 4, 2, {}}, // back left: channel 3 at 135
		{"square.ambdec", "45", 4, 1, {}}, // front right: the second add_spkr
		{"square.ambdec", "135", 4, 2, {}}, // back right: the third
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Layout + " at " + Case.Azimuth);
		const FAudio Out = DecodeSourceAt(Case.Azimuth, Case.Layout);
		EXPECT_EQ(Out.NumChannels, Case.NumChannels);
		EXPECT_EQ(Out.LoudestChannel(), Case.Loudest);
		// Holds for every case here, including the files whose speakers form a plain square.
		EXPECT_TRUE(Out.ChannelMap.empty());
		for (const int Channel : Case.Silent)
		{
			// Compared exactly: a channel without a speaker must carry digital silence, not just a
			// low level.
			EXPECT_EQ(Out.Rms(Channel), 0.0) << Channel;
		}
	}
}

// Checks the written file twice: first its numbers and angles against the known 7.1 positions,
// then the sound decoded through it against the built-in layout.
TEST_F(SoundFieldProgramLayoutFiles, NamedLayoutsWrittenAsJsonReadBackAsTheSameSpeakers)
{
	// The argument after --json is the folder that receives one file per layout, and the listing
	// names the files written.
	const std::string Listing = RunOk({"layouts", "--json", "json"});
	EXPECT_NE(Listing.find("json/7.1.4.json"), std::string::npos);

	std::ifstream File(Path("json") / "7.1.json");
	const nlohmann::json Document = nlohmann::json::parse(File);
	// A missing key makes at() throw, which fails the test with a message. On a const document
	// operator[] has no defined result for a missing key.
	const nlohmann::json& Speakers = Document.at("LoudspeakerLayout").at("Loudspeakers");
	// 7.1 as `layouts` lists it, clockwise: FL 330, FR 30, FC 0, LFE, BL 210, BR 150, SL 250, SR 110.
	const std::vector<std::pair<int, double>> Expected = {
		{1, 30.0}, {2, -30.0}, {3, 0.0}, {5, 150.0}, {6, -150.0}, {7, 110.0}, {8, -110.0}};
	// Seven entries for eight channels, because the LFE (channel 4) is not written as a
	// loudspeaker. The sizes must agree before the loop indexes both lists.
	ASSERT_EQ(Speakers.size(), Expected.size());
	for (std::size_t Index = 0; Index < Expected.size(); ++Index)
	{
		EXPECT_EQ(Speakers[Index].at("Channel").get<int>(), Expected[Index].first);
		// The written angles are counter-clockwise between -180 and 180: FL at 330 becomes 30, BL
		// at 210 becomes 150 and BR at 150 becomes -150.
		EXPECT_NEAR(Speakers[Index].at("Azimuth").get<double>(), Expected[Index].second, 1e-4);
		EXPECT_FALSE(Speakers[Index].at("IsImaginary").get<bool>());
	}

	// Decoded through the file, every speaker gets what it gets through the named layout; only
	// the centre, which the named layout's direct decode leaves silent, is fed.
	const FAudio Named = DecodeSourceAt("130", "7.1");
	// 130 lies between SR at 110 and BR at 150, so the source falls between two speakers and not
	// on one.
	const FAudio FromJson = DecodeSourceAt("130", "json/7.1.json");
	// Channel 8 is the highest number in the file, so there are eight outputs even though only
	// seven speakers are listed.
	ASSERT_EQ(FromJson.NumChannels, 8);
	// Index 2, the centre, is left out because the two decodes differ there by design. Index 3,
	// the LFE, is compared although the file has no speaker for it.
	for (const int Channel : {0, 1, 3, 4, 5, 6, 7})
	{
		for (long Frame = 0; Frame < Named.NumFrames(); Frame += 13)
		{
			ASSERT_NEAR(FromJson.At(Frame, Channel), Named.At(Frame, Channel), 1e-6) << Channel;
		}
	}
	EXPECT_GT(FromJson.Rms(2), 0.0);
}

// Every case must end with exit code 1, one line on standard error that starts with the file's
// name, and no output file.
TEST_F(SoundFieldProgramLayoutFiles, AMalformedLayoutFileGetsOneLineNamingTheFileAndWhere)
{
	RunOk({"pan", "mono.wav", "-o", "source.wav", "--order", "1", "-q"});
	// A valid speaker. Placed first in a list, it moves the error to the second entry, so the
	// message must say index 1 and not 0.
	const std::string Entry = R"({"Azimuth": 0, "Elevation": 0, "IsImaginary": false, "Channel": 1})";
	struct FCase
	{
		std::string File;
		std::string Text;
		std::string Message;
	};
	// List entries are counted from 0 and AmbDec lines from 1: the elevation of 91 is in the third
	// line of high.ambdec. 1e999 is well-formed JSON text but overflows a double, so it is
	// expected to be reported like a syntax error. Where neither list key is present, the message
	// names GenericLayout.
	const std::vector<FCase> Cases = {
		{"syntax.json", "{\"LoudspeakerLayout\": [", "layout file 'syntax.json' is not JSON: "},
		{"huge.json", "{\"LoudspeakerLayout\": {\"Loudspeakers\": [{\"Azimuth\": 1e999}]}}",
			"layout file 'huge.json' is not JSON: "},
		{"neither.json", "{\"Name\": 1}", "layout file 'neither.json': no key \"GenericLayout\""},
		{"nolist.json", "{\"LoudspeakerLayout\": {\"Loudspeakers\": 3}}",
			"layout file 'nolist.json': LoudspeakerLayout.Loudspeakers is not a list"},
		{"noazimuth.json", "{\"LoudspeakerLayout\": {\"Loudspeakers\": [" + Entry + ", {\"Elevation\": 0, \"Channel\": 2}]}}",
			"layout file 'noazimuth.json': LoudspeakerLayout.Loudspeakers[1]: no key \"Azimuth\""},
		{"high.json", "{\"LoudspeakerLayout\": {\"Loudspeakers\": [{\"Azimuth\": 0, \"Elevation\": 95, \"Channel\": 1}]}}",
			"layout file 'high.json': LoudspeakerLayout.Loudspeakers[0].Elevation: 95 is outside -90 to 90"},
		{"text.json", "{\"LoudspeakerLayout\": {\"Loudspeakers\": [{\"Azimuth\": \"left\", \"Elevation\": 0, \"Channel\": 1}]}}",
			"LoudspeakerLayout.Loudspeakers[0].Azimuth: \"left\" is not a number"},
		{"zero.json", "{\"LoudspeakerLayout\": {\"Loudspeakers\": [{\"Azimuth\": 0, \"Elevation\": 0, \"Channel\": 0}]}}",
			"LoudspeakerLayout.Loudspeakers[0].Channel: 0 is not a channel number from 1 to 1024"},
		{"twice.json", "{\"LoudspeakerLayout\": {\"Loudspeakers\": [" + Entry + ", " + Entry + "]}}",
			"LoudspeakerLayout.Loudspeakers[1].Channel: channel 1 appears twice"},
		{"imaginary.json",
			"{\"LoudspeakerLayout\": {\"Loudspeakers\": [{\"Azimuth\": 0, \"Elevation\": 0, \"Channel\": 1, \"IsImaginary\": \"yes\"}]}}",
			"LoudspeakerLayout.Loudspeakers[0].IsImaginary: \"yes\" is not true or false"},
		{"allimaginary.json",
			"{\"LoudspeakerLayout\": {\"Loudspeakers\": [{\"Azimuth\": 0, \"Elevation\": 0, \"Channel\": 1, \"IsImaginary\": true}]}}",
			"layout file 'allimaginary.json' has no real loudspeakers"},
		{"bad.ambdec", "/speakers/{\nadd_spkr LF 1.5 45\n/}\n",
			"layout file 'bad.ambdec' line 2: expected \"add_spkr name distance azimuth elevation [connection]\""},
		{"high.ambdec", "/speakers/{\nadd_spkr LF 1.5 45 0\nadd_spkr RF 1.5 -45 91\n/}\n",
			"layout file 'high.ambdec' line 3: elevation 91 is outside -90 to 90"},
		{"empty.ambdec", "/description nothing\n", "layout file 'empty.ambdec' has no speakers"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.File);
		WriteText(Path(Case.File), Case.Text);
		const FRunResult Result = Run({"decode", "source.wav", "-o", "out.wav", "--layout", Case.File});
		EXPECT_EQ(Result.ExitCode, 1);
		// rfind with position 0 can match only at the start, so this is a prefix test. Some cases
		// can therefore give just the later part of the message.
		EXPECT_EQ(Result.Err.rfind("soundfield: layout file '" + Case.File + "'", 0), 0u) << Result.Err;
		EXPECT_NE(Result.Err.find(Case.Message), std::string::npos) << Result.Err;
		EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
		// No case may create out.wav, so a file left by an earlier case would also show up here.
		EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
	}
}
