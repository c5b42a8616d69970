// Encoding from channel masks, the layouts listing, pictures and the demo.
#include "ProgramTestSupport.h"

#include <sndfile.h>

#include <fstream>
#include <regex>

using namespace ProgramTest;

namespace
{
	// Drives the program's encode, layouts, plot and demo commands and its bare usage output,
	// mostly by comparing two routes that must give the same samples. Where equality alone could
	// hold for the wrong reason, a further check demands a difference or a signal that isn't
	// silent. FourChannels() supplies a signal that differs per channel, so a speaker put in the
	// wrong place changes the encoded field. The demo test reads the written files, matches their
	// names and figures in the printed table, then decodes the saved scene again.
	class SoundFieldProgramCommands : public FProgramTest
	{
	};

	FAudio FourChannels()
	{
		FAudio Audio = MakeConstant(4, 600, 0.0f);
		for (long Frame = 0; Frame < Audio.NumFrames(); ++Frame)
		{
			for (int Channel = 0; Channel < 4; ++Channel)
			{
				// Each channel has its own gain on a seven-frame ramp from -3 to 3: channel 1 at
				// frame 8 gets 0.2 * (1 - 3) = -0.4. Swapped channels therefore never pass for
				// each other over the whole file.
				Audio.Samples[static_cast<std::size_t>(Frame * 4 + Channel)] = 0.1f * (Channel + 1) * ((Frame % 7) - 3);
			}
		}
		return Audio;
	}
}

TEST_F(SoundFieldProgramCommands, EncodeTakesTheSpeakersFromTheChannelMask)
{
	// FL, FR, SL, SR: not the default four-channel layout (quad has BL, BR at 225°, 135°).
	FAudio Masked = FourChannels();
	Masked.Format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
	// Entries are in channel order, naming the speaker that each interleaved channel feeds.
	Masked.ChannelMap = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT};
	WriteAudio(Path("masked.wav"), Masked);
	WriteAudio(Path("plain.wav"), FourChannels());
	// The same four speakers as in the mask, given by azimuth: FL 330, FR 30, SL 250, SR 110. The
	// stream closes with the statement, so encode finds the complete file.
	std::ofstream(Path("sides.txt")) << "0 330 0\n1 30 0\n9 250 0\n10 110 0\n";

	RunOk({"encode", "masked.wav", "-o", "from-mask.wav", "--order", "2"});
	RunOk({"encode", "plain.wav", "-o", "from-file.wav", "--order", "2", "--layout", "sides.txt"});
	RunOk({"encode", "plain.wav", "-o", "from-default.wav", "--order", "2"});
	RunOk({"encode", "plain.wav", "-o", "from-quad.wav", "--order", "2", "--layout", "quad"});
	const FAudio FromMask = ReadAudio(Path("from-mask.wav"));
	EXPECT_EQ(FromMask.NumChannels, 9);
	EXPECT_EQ(FromMask.Samples, ReadAudio(Path("from-file.wav")).Samples);
	EXPECT_EQ(ReadAudio(Path("from-default.wav")).Samples, ReadAudio(Path("from-quad.wav")).Samples);
	// Were the mask ignored, masked.wav would be encoded like plain.wav, as quad; this rules that
	// out.
	EXPECT_NE(FromMask.Samples, ReadAudio(Path("from-default.wav")).Samples);

	// The mask of a default layout stands for that layout: 5.1 has its rear pair at the sides.
	FAudio FiveOne = MakeConstant(6, 300, 0.0f);
	for (long Frame = 0; Frame < FiveOne.NumFrames(); ++Frame)
	{
		// Sound in the rear left alone makes the comparison depend on where that one speaker is
		// placed.
		FiveOne.Samples[static_cast<std::size_t>(Frame * 6 + 4)] = 0.5f; // BL only
	}
	WriteAudio(Path("five-one.wav"), FiveOne);
	// Set only after five-one.wav is written, so that file stays without a mask and needs --layout
	// to name its speakers.
	FiveOne.Format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
	FiveOne.ChannelMap = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE,
		SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT};
	WriteAudio(Path("five-one-masked.wav"), FiveOne);
	RunOk({"encode", "five-one-masked.wav", "-o", "a.wav", "--order", "1"});
	RunOk({"encode", "five-one.wav", "-o", "b.wav", "--order", "1", "--layout", "5.1"});
	EXPECT_EQ(ReadAudio(Path("a.wav")).Samples, ReadAudio(Path("b.wav")).Samples);
}

TEST_F(SoundFieldProgramCommands, EncodeFollowsTheListenerOrientation)
{
	WriteAudio(Path("plain.wav"), FourChannels());
	RunOk({"encode", "plain.wav", "-o", "level.wav", "--order", "1"});
	RunOk({"encode", "plain.wav", "-o", "pitched.wav", "--order", "1", "--pitch", "30"});
	// Shows only that the pitch reaches the encoder, not which way it tilts the field.
	EXPECT_NE(ReadAudio(Path("level.wav")).Samples, ReadAudio(Path("pitched.wav")).Samples);
}

TEST_F(SoundFieldProgramCommands, LayoutsListsEveryNamedLayoutWithItsSpeakers)
{
	const std::string Listing = RunOk({"layouts"});
	// The fragments include the column spacing, which keeps the 7.1 entry from matching the 7.1.4
	// line. Positions are azimuth/elevation with azimuth clockwise from the front, so FR is 30/0
	// and FL 330/0.
	for (const std::string Line : {"mono     1  FL 0/0", "stereo   2  FL 330/0  FR 30/0",
			 "quad     4  FL 315/0  FR 45/0  BL 225/0  BR 135/0", "5.1      6  FL 330/0  FR 30/0  FC 0/0  LFE 0/0",
			 "7.1      8  FL 330/0", "7.1.4   12  FL 330/0", "TFL 315/45  TFR 45/45  TBL 225/45  TBR 135/45"})
	{
		EXPECT_NE(Listing.find(Line), std::string::npos) << Line << "\n" << Listing;
	}
}

TEST_F(SoundFieldProgramCommands, PlotWritesAPngOrAnSvgPicture)
{
	RunOk({"plot", "--layout", "7.1", "--order", "3", "-o", "direct.png"});
	RunOk({"plot", "--layout", "quad", "--path", "virtual-7.1", "-o", "virtual.svg"});
	const std::string Png = ReadBytes(Path("direct.png"));
	ASSERT_GT(Png.size(), 1000u);
	// The eight bytes that open every PNG file, compared with an explicit length.
	EXPECT_EQ(Png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
	const std::string Svg = ReadBytes(Path("virtual.svg"));
	EXPECT_NE(Svg.find("<svg"), std::string::npos);
	// Nothing else may remain in the directory, such as a temporary file.
	EXPECT_EQ(ListFiles(), (std::vector<std::string>{"direct.png", "virtual.svg"}));
}

TEST_F(SoundFieldProgramCommands, TheDemoWritesEveryResultAndPrintsWhereEachInputEndedUp)
{
	const std::string Table = RunOk({"demo", "out", "-q"});
	// Channel counts follow from the contents: an order N scene has (N + 1)^2 channels, so order 3
	// has 16 and order 1 has 4.
	const std::vector<std::pair<std::string, int>> Files = {{"scene-7.1-bed.wav", 8}, {"scene-source.wav", 1},
		{"scene-order3.wav", 16}, {"scene-order1.wav", 4}, {"direct-stereo.wav", 2}, {"direct-5.1.wav", 6},
		{"direct-7.1.wav", 8}, {"direct-7.1.4.wav", 12}, {"virtual-7.1-stereo.wav", 2}, {"virtual-7.1-5.1.wav", 6},
		{"virtual-7.1-7.1.wav", 8}, {"virtual-7.1-7.1.4.wav", 12}};
	for (const auto& [Name, NumChannels] : Files)
	{
		SCOPED_TRACE(Name);
		const FAudio Audio = ReadAudio(Path("out") / Name);
		EXPECT_EQ(Audio.NumChannels, NumChannels);
		// 4.8 seconds at 48 kHz, kept in integers: 230400 frames.
		EXPECT_EQ(Audio.NumFrames(), 48000 * 48 / 10);
		EXPECT_NE(Table.find(Name), std::string::npos);
	}
	// The scene of moving point sources, to headphones and to 7.1.4.
	for (const auto& [Name, NumChannels] : {std::pair{"sources-headphones.wav", 2}, std::pair{"sources-7.1.4.wav", 12}})
	{
		SCOPED_TRACE(Name);
		const FAudio Audio = ReadAudio(Path("out") / Name);
		EXPECT_EQ(Audio.NumChannels, NumChannels);
		EXPECT_GE(Audio.NumFrames(), 6 * 48000);
		EXPECT_GT(Audio.Rms(0), 1e-3);
		EXPECT_NE(Table.find(Name), std::string::npos);
	}
	for (const std::string Picture : {"decoder-direct-7.1-order3.png", "decoder-virtual-7.1-7.1.4-order1.png"})
	{
		// Skips the first byte of the PNG signature, which is not a letter.
		EXPECT_EQ(ReadBytes(Path("out") / Picture).substr(1, 3), "PNG") << Picture;
	}

	// The scene's source circles once: in the 7.1 direct output, each quarter of its circle
	// is loudest at a different pair of speakers than the quarter before.
	EXPECT_NE(Table.find("direct, order 3, to 7.1 (direct-7.1.wav)"), std::string::npos);
	EXPECT_NE(Table.find("input           seconds     FL   FR   FC  LFE   BL   BR   SL   SR   peak   LUFS"), std::string::npos);
	EXPECT_NE(Table.find("source 180-270  3.6-4.2"), std::string::npos);
	// The bed's channels sound in turn for 0.3 s each; LFE is the fourth, so it starts at 3 * 0.3
	// = 0.9 s.
	EXPECT_NE(Table.find("bed LFE         0.9-1.2      -    -"), std::string::npos);
	// Each file's peak and loudness close its table; the bed's 0.3 s turns are too short to gate.
	EXPECT_TRUE(std::regex_search(Table, std::regex(R"(bed FL +0\.0-0\.3 .* -1\d\.\d +-\n)"))) << Table;
	// The dot does not match a line break, so the pattern stays within one row. Unlike a single
	// turn, the whole file must show a loudness number instead of a dash.
	EXPECT_TRUE(std::regex_search(Table, std::regex(R"(whole file +0\.0-4\.8 .* -\d+\.\d +-\d+\.\d\n)"))) << Table;

	// The carried packets are what was decoded: decoding the saved scene again gives the file,
	// but for FC and LFE, which carry the bed's own FC and LFE around the soundfield.
	RunOk({"decode", "out/scene-order3.wav", "-o", "again.wav", "--layout", "7.1", "--yaw", "0", "--end-yaw", "90"});
	const FAudio Again = ReadAudio(Path("again.wav"));
	const FAudio Demo = ReadAudio(Path("out") / "direct-7.1.wav");
	const FAudio Bed = ReadAudio(Path("out") / "scene-7.1-bed.wav");
	// The loop below indexes all three files by the demo's frames, so their sizes must agree
	// first.
	ASSERT_EQ(Again.Samples.size(), Demo.Samples.size());
	ASSERT_EQ(Bed.Samples.size(), Demo.Samples.size());
	int NumDifferent = 0;
	for (long Frame = 0; Frame < Demo.NumFrames(); ++Frame)
	{
		for (int Channel = 0; Channel < 8; ++Channel)
		{
			const float Expected = Channel == 2 || Channel == 3 ? Bed.At(Frame, Channel) : Again.At(Frame, Channel);
			// Counting mismatches gives one failure with a total, where an expectation per sample
			// could print one for each of 230400 * 8 values. The comparison is exact.
			NumDifferent += Demo.At(Frame, Channel) != Expected;
		}
	}
	EXPECT_EQ(NumDifferent, 0);
	// With a silent bed the match in FC and LFE would prove nothing, so both must carry sound.
	EXPECT_GT(Bed.Rms(2), 0.01);
	EXPECT_GT(Bed.Rms(3), 0.01);
}

TEST_F(SoundFieldProgramCommands, AloneItPrintsTheUsageWithEveryCommand)
{
	const FRunResult Result = Run({});
	// Running without a command is not an error: the status is 0 and the usage goes to standard
	// output.
	EXPECT_EQ(Result.ExitCode, 0);
	EXPECT_NE(Result.Out.find("Usage: soundfield"), std::string::npos) << Result.Out;
	for (const std::string Command : {"encode", "pan", "decode", "rotate", "render", "plot", "demo", "layouts"})
	{
		EXPECT_NE(Result.Out.find(Command), std::string::npos) << Command;
	}
}
