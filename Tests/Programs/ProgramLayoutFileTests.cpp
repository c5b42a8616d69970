// Layout files of other tools (IEM and SPARTA JSON, AmbDec presets) and named layouts written
// as JSON. Their azimuths are counter-clockwise: a speaker at −90 there is at the right.
#include "ProgramTestSupport.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>

using namespace ProgramTest;

namespace
{
	// The stream is a temporary that dies at the end of its statement, so the text is flushed and
	// closed before the program opens the file. An existing file of that name is replaced.
	void WriteText(const std::filesystem::path& Path, const std::string& Text)
	{
		std::ofstream(Path) << Text;
	}

	// Each test runs the real program on files below Path() and judges it by exit code, printed
	// text and the audio written. mono.wav is the source the tests pan.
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
			// Both steps write fixed names, so each call replaces source.wav and out.wav of the
			// one before. The audio is returned by value, so earlier results stay valid.
			RunOk({"pan", "mono.wav", "-o", "source.wav", "--order", "3", "--azimuth", Azimuth, "-q"});
			RunOk({"decode", "source.wav", "-o", "out.wav", "--layout", Layout, "-q"});
			return ReadAudio(Path("out.wav"));
		}
	};

	// Channels 3, 1 and 5 (out of order), an imaginary speaker below, channels 2 and 4 left out;
	// a name of the file's own, which leaves the speaker numbered.
	constexpr const char* IemLayout = R"({
  "Name": "test",
  "LoudspeakerLayout": {
    "Name": "test",
    "Loudspeakers": [
      {"Azimuth": -90.0, "Elevation": 0.0, "Radius": 1.0, "IsImaginary": false, "Channel": 3, "Gain": 1.0, "Name": "R"},
      {"Azimuth": 90.0, "Elevation": 0.0, "Radius": 1.0, "IsImaginary": false, "Channel": 1, "Gain": 1.0},
      {"Azimuth": 0.0, "Elevation": -90.0, "Radius": 1.0, "IsImaginary": true, "Channel": 6, "Gain": 0.0},
      {"Azimuth": 180.0, "Elevation": 10.0, "Radius": 1.0, "IsImaginary": false, "Channel": 5, "Gain": 1.0}
    ]
  }
})";

	// Here the list sits under GenericLayout.Elements instead of LoudspeakerLayout.Loudspeakers,
	// and the angles are whole numbers. Channels 1 to 4 are front left, front right, back left and
	// back right.
	constexpr const char* SpartaLayout = R"({"Name": "quad", "Description": "",
  "GenericLayout": {"Name": "quad", "Description": "", "Elements": [
    {"Azimuth": 45, "Elevation": 0, "Radius": 1, "IsImaginary": false, "Channel": 1, "Gain": 1},
    {"Azimuth": -45, "Elevation": 0, "Radius": 1, "IsImaginary": false, "Channel": 2, "Gain": 1},
    {"Azimuth": 135, "Elevation": 0, "Radius": 1, "IsImaginary": false, "Channel": 3, "Gain": 1},
    {"Azimuth": -135, "Elevation": 0, "Radius": 1, "IsImaginary": false, "Channel": 4, "Gain": 1}]}})";

	// The add_spkr lines carry no channel number, so a speaker's channel is its place in the list.
	// The third is back right here, while channel 3 of SpartaLayout is back left.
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

// Pans a source straight at one speaker of each layout and expects that speaker's channel to be
// the loudest. Left and right exchanged, or channels taken from the order in the file, would move
// the peak to another channel.
TEST_F(SoundFieldProgramLayoutFiles, OtherToolsLayoutsPutEachSpeakerAtItsChannelAndTheRightAtTheRight)
{
	WriteText(Path("iem.json"), IemLayout);
	WriteText(Path("sparta.json"), SpartaLayout);
	WriteText(Path("square.ambdec"), AmbdecLayout);
	struct FCase
	{
		std::string Layout;
		std::string Azimuth; // clockwise, where the source is panned
		int NumChannels;
		// Zero-based index into the output channels, one less than the channel number in the file.
		int Loudest;
		// Zero-based channels that no speaker claims.
		std::vector<int> Silent;
	};
	// A clockwise pan angle matches the file's angle as 360 minus it: 225 clockwise is 135
	// counter-clockwise, the third SPARTA speaker, and 270 is 90, channel 1 of the IEM file.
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
		// The IEM file has three real speakers but gives five channels, because the highest real
		// channel number sets the width. The imaginary speaker's channel 6 does not widen it.
		EXPECT_EQ(Out.NumChannels, Case.NumChannels);
		EXPECT_EQ(Out.LoudestChannel(), Case.Loudest);
		// None of these layouts yields named speaker positions, not even through the IEM file's
		// "R", so the output must carry no channel map.
		EXPECT_TRUE(Out.ChannelMap.empty());
		for (const int Channel : Case.Silent)
		{
			// The comparison is exact: an unclaimed channel holds digital silence, not just a low
			// level.
			EXPECT_EQ(Out.Rms(Channel), 0.0) << Channel;
		}
	}
}

// Exports the named layouts, checks one exported file field by field, then decodes with both forms
// of several layouts and expects identical results.
TEST_F(SoundFieldProgramLayoutFiles, NamedLayoutsWrittenAsJsonReadBackAsTheSameSpeakers)
{
	// This run writes the files into the json directory as well as listing them, so it has to come
	// before everything below that reads them.
	const std::string Listing = RunOk({"layouts", "--json", "json"});
	EXPECT_NE(Listing.find("json/7.1.4.json"), std::string::npos);

	std::ifstream File(Path("json") / "7.1.json");
	const nlohmann::json Document = nlohmann::json::parse(File);
	// at() throws on an absent key, which fails the test at once. Speakers refers into Document
	// and must not outlive it.
	const nlohmann::json& Speakers = Document.at("LoudspeakerLayout").at("Loudspeakers");
	// 7.1 as `layouts` lists it, clockwise: FL 330, FR 30, FC 0, LFE, BL 210, BR 150, SL 250, SR 110.
	const std::vector<std::pair<int, double>> Expected = {
		{1, 30.0}, {2, -30.0}, {3, 0.0}, {5, 150.0}, {6, -150.0}, {7, 110.0}, {8, -110.0}};
	// Seven entries stand for eight channels because the LFE is not written. The size is asserted
	// since the loops below index by it.
	ASSERT_EQ(Speakers.size(), Expected.size());
	for (std::size_t Index = 0; Index < Expected.size(); ++Index)
	{
		// The channel numbers jump from 3 to 5. That gap is what lets the LFE's channel 4 be
		// restored on reading.
		EXPECT_EQ(Speakers[Index].at("Channel").get<int>(), Expected[Index].first);
		// The file's angles are counter-clockwise within ±180: BL at 210 clockwise becomes 360 −
		// 210 = 150, and SR at 110 becomes −110.
		EXPECT_NEAR(Speakers[Index].at("Azimuth").get<double>(), Expected[Index].second, 1e-4);
		EXPECT_FALSE(Speakers[Index].at("IsImaginary").get<bool>());
	}

	// Each speaker keeps its name, and the LFE left out comes back in its channel.
	const std::vector<std::string> Names = {"FL", "FR", "FC", "BL", "BR", "SL", "SR"};
	for (std::size_t Index = 0; Index < Names.size(); ++Index)
	{
		EXPECT_EQ(Speakers[Index].at("Name").get<std::string>(), Names[Index]);
	}
	// Read back, every named layout is itself again: the same samples in the same channels, the
	// same channel mask, the same names in the level table.
	RunOk({"pan", "mono.wav", "-o", "source.wav", "--order", "3", "--azimuth", "130", "-q"});
	// The source at 130 lies off to the right, so speakers exchanged left for right on the way
	// through JSON would change the samples.
	for (const std::string Layout : {"stereo", "quad", "5.1", "7.1", "7.1.4"})
	{
		SCOPED_TRACE(Layout);
		// These two runs leave out -q because their printed tables are compared below.
		const std::string NamedTable = RunOk({"decode", "source.wav", "-o", "named.wav", "--layout", Layout});
		const std::string JsonTable = RunOk({"decode", "source.wav", "-o", "json.wav", "--layout", "json/" + Layout + ".json"});
		const FAudio Named = ReadAudio(Path("named.wav"));
		const FAudio FromJson = ReadAudio(Path("json.wav"));
		// Checked first, so that two empty maps cannot pass as equal.
		EXPECT_FALSE(FromJson.ChannelMap.empty());
		EXPECT_EQ(FromJson.ChannelMap, Named.ChannelMap);
		// Samples are compared exactly, so the angles written as JSON must read back closely
		// enough to give the very same decode.
		EXPECT_EQ(FromJson.Samples, Named.Samples);
		// Cuts the table from its column heading on, since what is printed before it may differ
		// between the runs. The level rows stay in the comparison. Without the word "input",
		// substr would throw and fail the test.
		const auto Header = [](const std::string& Table) { return Table.substr(Table.find("input")); };
		EXPECT_EQ(Header(JsonTable), Header(NamedTable));
	}
}

// The fourth speaker shares the centre's direction, so whether it is taken as the LFE decides if
// it gets sound and if AllRAD can work at all. The first part covers the ways to mark it, the
// second what happens without a mark.
TEST_F(SoundFieldProgramLayoutFiles, ASpeakerNamedAsASubwooferOrGivenByLfeChannelIsTheLfe)
{
	// Seven speakers and a subwoofer at the centre's place, as AmbDec presets write 7.1.
	const std::string Speakers = R"(/speakers/{
add_spkr  L    2.5   30.0  0.0
add_spkr  R    2.5  -30.0  0.0
add_spkr  C    2.5    0.0  0.0
add_spkr  %s  2.5    0.0  0.0
add_spkr  Lb   2.5  135.0  0.0
add_spkr  Rb   2.5 -135.0  0.0
add_spkr  Ls   2.5   90.0  0.0
add_spkr  Rs   2.5  -90.0  0.0
/}
)";
	// Works on a copy, so the template keeps its placeholder for the next call. The 2 is the
	// length of "%s".
	const auto Preset = [&](const std::string& Name) {
		std::string Text = Speakers;
		Text.replace(Text.find("%s"), 2, Name);
		return Text;
	};
	WriteText(Path("sub.ambdec"), Preset("Sub"));
	WriteText(Path("lfe2.ambdec"), Preset("LFE-2"));
	// "Bass" is not recognised as a subwoofer name, so this preset needs --lfe-channel to get an
	// LFE.
	WriteText(Path("bass.ambdec"), Preset("Bass"));
	// "SW" must stay an ordinary speaker; the last loop checks that it receives sound.
	WriteText(Path("compass.ambdec"), Preset("SW"));
	// Straight ahead is where both C and the fourth speaker stand, so an unrecognised subwoofer
	// would certainly pick up signal.
	RunOk({"pan", "mono.wav", "-o", "ahead.wav", "--order", "3", "--azimuth", "0", "-q"});
	struct FCase
	{
		// The file name comes first, followed by any options that go with it, because the list is
		// appended directly after "--layout".
		std::vector<std::string> Layout;
		// Empty for the default decoder, otherwise the option and its value; the trace relies on
		// that when it reads element 1.
		std::vector<std::string> Decoder;
	};
	const std::vector<FCase> Cases = {
		{{"sub.ambdec"}, {}},
		{{"sub.ambdec"}, {"--decoder", "allrad"}},
		{{"lfe2.ambdec"}, {"--decoder", "allrad"}},
		{{"bass.ambdec", "--lfe-channel", "4"}, {"--decoder", "allrad"}},
		{{"bass.ambdec", "--lfe-channel", "4"}, {"--decoder", "epad"}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Layout[0] + (Case.Decoder.empty() ? "" : " " + Case.Decoder[1]));
		std::vector<std::string> Arguments = {"decode", "ahead.wav", "-o", "out.wav", "--layout"};
		Arguments.insert(Arguments.end(), Case.Layout.begin(), Case.Layout.end());
		Arguments.insert(Arguments.end(), Case.Decoder.begin(), Case.Decoder.end());
		const std::string Table = RunOk(Arguments);
		// The whole centre goes to C; the subwoofer gets nothing, and the table calls it LFE.
		const FAudio Out = ReadAudio(Path("out.wav"));
		// Index 2 is C, the third add_spkr.
		EXPECT_EQ(Out.LoudestChannel(), 2);
		EXPECT_EQ(Out.Rms(3), 0.0);
		// LFE stands in the place of #4 and the speakers after it keep their numbers, so the table
		// still matches the channels of the file.
		EXPECT_NE(Table.find(" #1   #2   #3  LFE   #5   #6   #7   #8"), std::string::npos) << Table;
	}

	// Without a subwoofer name or --lfe-channel the two coincide, which AllRAD refuses naming them
	// as the table and the file number them; the direct decode takes them as they are.
	const FRunResult Coincident = Run({"decode", "ahead.wav", "-o", "out.wav", "--layout", "bass.ambdec", "--decoder", "allrad"});
	// Exit code 1 means the command line was well formed but the work could not be done.
	EXPECT_EQ(Coincident.ExitCode, 1);
	// The message counts from 1: speakers 3 and 4 are output channels 2 and 3.
	EXPECT_NE(Coincident.Err.find("speakers 3 and 4 stand in the same direction"), std::string::npos) << Coincident.Err;
	for (const std::string Layout : {"bass.ambdec", "compass.ambdec"})
	{
		RunOk({"decode", "ahead.wav", "-o", "out.wav", "--layout", Layout, "-q"});
		// Sound in channel 3 shows that the speaker was not silenced as an LFE.
		EXPECT_GT(ReadAudio(Path("out.wav")).Rms(3), 0.0) << Layout;
	}
	// The preset has eight speakers, so 9 is the first channel number past the end.
	const FRunResult Beyond = Run({"decode", "ahead.wav", "-o", "out.wav", "--layout", "bass.ambdec", "--lfe-channel", "9"});
	EXPECT_EQ(Beyond.ExitCode, 1);
	EXPECT_EQ(Beyond.Err, "soundfield: --lfe-channel 9: layout 'bass.ambdec' has 8 speakers\n");
}

TEST_F(SoundFieldProgramLayoutFiles, AMalformedLayoutFileGetsOneLineNamingTheFileAndWhere)
{
	RunOk({"pan", "mono.wav", "-o", "source.wav", "--order", "1", "-q"});
	// A complete, valid entry. Placed before a broken one it moves the error to index 1, and used
	// twice it makes channel 1 a duplicate.
	const std::string Entry = R"({"Azimuth": 0, "Elevation": 0, "IsImaginary": false, "Channel": 1})";
	struct FCase
	{
		std::string File;
		std::string Text;
		// A piece of the expected message. It may leave out the opening with the file name, which
		// is checked separately for each case.
		std::string Message;
	};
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
		{"twicenamed.json",
			"{\"LoudspeakerLayout\": {\"Loudspeakers\": [{\"Azimuth\": 30, \"Elevation\": 0, \"Channel\": 1, \"Name\": \"FL\"}, "
			"{\"Azimuth\": -30, \"Elevation\": 0, \"Channel\": 2, \"Name\": \"FL\"}]}}",
			"LoudspeakerLayout.Loudspeakers[1].Name: \"FL\" names a second speaker"},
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
		// rfind with position 0 can match only at the start, so this tests that the message begins
		// with the program and file name.
		EXPECT_EQ(Result.Err.rfind("soundfield: layout file '" + Case.File + "'", 0), 0u) << Result.Err;
		EXPECT_NE(Result.Err.find(Case.Message), std::string::npos) << Result.Err;
		// Exactly one newline, so text passed on from the JSON parser must not spread over several
		// lines.
		EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
		// No run in this test succeeds in decoding, so an out.wav found here would have been left
		// by a refused layout.
		EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
	}
}

// A layout 100000 lists deep or with a 20 MB value used to overflow the stack or fill the
// terminal: every command that reads a layout gives one short line instead.
TEST_F(SoundFieldProgramLayoutFiles, DeepOrLongLayoutFilesGetOneShortLineInEveryLayoutCommand)
{
	RunOk({"pan", "mono.wav", "-o", "source.wav", "--order", "1", "-q"});
	// The argument is pasted in as raw JSON, so a string value must bring its own quotes.
	const auto WithAzimuth = [](const std::string& Azimuth) {
		return "{\"LoudspeakerLayout\": {\"Loudspeakers\": [{\"Azimuth\": " + Azimuth + ", \"Elevation\": 0, \"Channel\": 1}]}}";
	};
	// The brackets balance, so the text is well-formed JSON and depth alone is the reason to
	// refuse it.
	WriteText(Path("deep.json"), WithAzimuth(std::string(100000, '[') + std::string(100000, ']')));
	WriteText(Path("long.json"), WithAzimuth(std::string("\"") + std::string(20'000'000, 'x') + "\""));
	const std::string Deep = "soundfield: layout file 'deep.json' nests lists and objects deeper than 100 levels\n";
	// The quoted value is cut after 64 bytes, the opening quote and 63 letters. The size given
	// counts both quotes: 20,000,000 + 2.
	const std::string Long = "soundfield: layout file 'long.json': LoudspeakerLayout.Loudspeakers[0].Azimuth: \""
		+ std::string(63, 'x') + "… (20000002 bytes) is not a number\n";
	for (const auto& [File, Expected] : {std::pair{"deep.json", Deep}, std::pair{"long.json", Long}})
	{
		// The commands reach the layout by different routes, yet each must print the same text, so
		// the whole of the error output is compared.
		for (const std::vector<std::string>& Arguments : {
				 std::vector<std::string>{"decode", "source.wav", "-o", "out.wav", "--layout", File},
				 std::vector<std::string>{"decode", "source.wav", "-o", "out.wav", "--layout", File, "--decoder", "allrad"},
				 std::vector<std::string>{"decode", "source.wav", "-o", "out.wav", "--layout", File, "--decoder", "epad"},
				 std::vector<std::string>{"plot", "--layout", File, "--order", "1", "-o", "out.png"},
				 std::vector<std::string>{"compare-decoders", "--layout", File, "--order", "1"}})
		{
			SCOPED_TRACE(Arguments[0] + " " + File);
			const FRunResult Result = Run(Arguments);
			EXPECT_EQ(Result.ExitCode, 1);
			EXPECT_EQ(Result.Err, Expected);
			EXPECT_FALSE(std::filesystem::exists(Path("out.wav")) || std::filesystem::exists(Path("out.png")));
		}
	}
}
