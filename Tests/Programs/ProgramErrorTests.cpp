// Bad input: one line naming the problem, a non-zero exit, and no output left behind.
#include "ProgramTestSupport.h"

#include <fstream>

using namespace ProgramTest;

namespace
{
	// Runs the program once for each row of a table of faulty commands and holds every run to the
	// same contract: the expected exit code, a single prefixed line on stderr, silence on stdout
	// and an unchanged folder. SetUp first writes the inputs the rows refer to, some sound and
	// some broken on purpose. A new kind of failure usually needs just a new row, plus an input
	// file in SetUp if it depends on one. A separate test makes sure that asking for help does not
	// count as a failure.
	class SoundFieldProgramErrors : public FProgramTest
	{
	protected:
		void SetUp() override
		{
			FProgramTest::SetUp();
			// The channel counts pick the error: 1 is below first order, 3 is not a square and so
			// no order at all, 9 is order 2, too high for the virtual path, and 4 is a valid
			// first-order field for rows whose fault lies elsewhere.
			WriteAudio(Path("mono.wav"), MakeSine(500, 440.0, 0.5f));
			WriteAudio(Path("three.wav"), MakeConstant(3, 500, 0.1f));
			WriteAudio(Path("nine.wav"), MakeConstant(9, 500, 0.1f));
			WriteAudio(Path("four.wav"), MakeConstant(4, 500, 0.1f));
			// Each unnamed stream is closed at the end of its statement, so the text is on disk
			// before the program runs.
			std::ofstream(Path("notes.txt")) << "not audio at all\n";
			std::ofstream(Path("bad-layout.txt")) << "0 330 0\n1 thirty 0\n";
			std::ofstream(Path("high-layout.txt")) << "0 330 0\n1 30 95\n";
			std::ofstream(Path("twice-layout.txt")) << "0 330 0\n0 30 0\n";
			// A comment and a blank line are both skipped, which leaves a readable file without
			// speakers.
			std::ofstream(Path("empty-layout.txt")) << "# nothing\n\n";
		}
	};

	// The rows below fill this by position, so the order of the fields matters.
	struct FErrorCase
	{
		std::vector<std::string> Arguments;
		std::string Message; // expected within the one line on stderr
		// 1 when a file, layout or request turns out unusable, 2 when the command line itself is
		// invalid.
		int ExitCode;
	};
}

TEST_F(SoundFieldProgramErrors, EachProblemGetsOneLineAndANonZeroExitAndLeavesNoFile)
{
	// Rows that expect 2 for a bad option value check only that the option is named, which leaves
	// the parser's wording free; the other rows pin more of the text.
	const std::vector<FErrorCase> Cases = {
		{{"decode", "missing.wav", "-o", "out.wav", "--layout", "7.1"}, "cannot read 'missing.wav': no such file", 1},
		{{"decode", "notes.txt", "-o", "out.wav", "--layout", "7.1"}, "'notes.txt' is not an audio file", 1},
		{{"decode", ".", "-o", "out.wav", "--layout", "7.1"}, "cannot read '.': it is a folder", 1},
		{{"decode", "three.wav", "-o", "out.wav", "--layout", "7.1"},
			"'three.wav' has 3 channels, which is no ambisonic order from 1 to 5", 1},
		{{"decode", "mono.wav", "-o", "out.wav", "--layout", "7.1"}, "'mono.wav' has 1 channel, which is no ambisonic order", 1},
		{{"decode", "nine.wav", "-o", "out.wav", "--layout", "7.1", "--path", "virtual-7.1"},
			"the virtual-7.1 path decodes first order (4 channels); 'nine.wav' is order 2", 1},
		{{"encode", "three.wav", "-o", "out.wav"},
			"'three.wav' has 3 channels and no channel mask, and no default layout has that many", 1},
		{{"encode", "four.wav", "-o", "out.wav", "--layout", "7.1"}, "layout '7.1' has 8 speakers but 'four.wav' has 4 channels", 1},
		{{"decode", "four.wav", "-o", "out.wav", "--layout", "7.2"}, "unknown layout '7.2'", 1},
		{{"decode", "four.wav", "-o", "out.wav", "--layout", "bad-layout.txt"},
			"layout file 'bad-layout.txt' line 2: expected \"channel-id azimuth elevation\", got \"1 thirty 0\"", 1},
		{{"decode", "four.wav", "-o", "out.wav", "--layout", "high-layout.txt"},
			"layout file 'high-layout.txt' line 2: elevation 95 is outside -90 to 90", 1},
		{{"decode", "four.wav", "-o", "out.wav", "--layout", "twice-layout.txt"},
			"layout file 'twice-layout.txt' line 2: channel id 0 appears twice", 1},
		{{"decode", "four.wav", "-o", "out.wav", "--layout", "empty-layout.txt"},
			"layout file 'empty-layout.txt' lists no speakers", 1},
		{{"pan", "four.wav", "-o", "out.wav"}, "pan places a mono source; 'four.wav' has 4 channels", 1},
		{{"rotate", "three.wav", "-o", "out.wav"}, "'three.wav' has 3 channels", 1},
		{{"render", "four.wav", "-o", "out.wav", "--layout", "stereo", "--input-layout", "quad", "--order", "2", "--path",
			 "virtual-7.1"},
			"the virtual-7.1 path decodes first order: use --order 1", 1},
		{{"plot", "--layout", "7.1", "-o", "out.jpg"}, "cannot tell the picture format of 'out.jpg': name it .png or .svg", 1},
		{{"decode", "four.wav", "-o", "no-such-folder/out.wav", "--layout", "7.1"}, "cannot write 'no-such-folder/out.wav'", 1},
		{{"encode", "mono.wav", "-o", "out.wav", "--order", "6"}, "--order", 2},
		{{"encode", "mono.wav", "-o", "out.wav", "--order", "-1"}, "--order", 2},
		{{"render", "mono.wav", "-o", "out.wav", "--layout", "7.1", "--order", "0"}, "--order", 2},
		{{"decode", "four.wav", "-o", "out.wav", "--layout", "7.1", "--path", "sideways"}, "--path", 2},
		{{"decode", "four.wav", "-o", "out.wav", "--layout", "7.1", "--yaw", "nan"}, "--yaw", 2},
		{{"pan", "mono.wav", "-o", "out.wav", "--elevation", "91"}, "--elevation", 2},
		{{"pan", "mono.wav", "-o", "out.wav", "--gain", "1e6"}, "--gain", 2},
		{{"decode", "four.wav", "-o", "out.wav", "--layout", "7.1", "--bits", "8"}, "--bits", 2},
		{{"decode", "four.wav", "-o", "out.wav", "--layout", "7.1", "--block", "0"}, "--block", 2},
		{{"decode", "four.wav", "--layout", "7.1"}, "--output is required", 2},
		{{"unmix", "four.wav"}, "unknown command 'unmix' (commands: encode, pan, decode, rotate, render, plot, compare-decoders, demo, layouts, binaural, binaural-quality)", 2},
		{{"-q"}, "A subcommand is required", 2},
	};
	// Taken after SetUp, so it holds just the inputs. The comparison after each run catches new
	// files, and one left behind would make the later rows fail too.
	const std::vector<std::string> FilesBefore = ListFiles();
	for (const FErrorCase& Case : Cases)
	{
		std::string Command;
		for (const std::string& Argument : Case.Arguments)
		{
			Command += Argument + " ";
		}
		// Adds the full command to any failure message, since the rows share the same checks.
		SCOPED_TRACE(Command);
		const FRunResult Result = Run(Case.Arguments);
		EXPECT_EQ(Result.ExitCode, Case.ExitCode);
		// Position 0 makes this a test of the prefix, not a search through the line.
		EXPECT_EQ(Result.Err.rfind("soundfield: ", 0), 0u) << Result.Err;
		EXPECT_NE(Result.Err.find(Case.Message), std::string::npos) << Result.Err;
		// Exactly one newline means that the message is ended properly and does not run on to a
		// second line.
		EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
		EXPECT_TRUE(Result.Out.empty()) << Result.Out;
		EXPECT_EQ(ListFiles(), FilesBefore);
	}
}

TEST_F(SoundFieldProgramErrors, HelpIsNoError)
{
	// Help has to win over the missing input and the missing required options, and goes to stdout,
	// unlike the errors above.
	const FRunResult Result = Run({"decode", "--help"});
	EXPECT_EQ(Result.ExitCode, 0);
	EXPECT_NE(Result.Out.find("--layout"), std::string::npos);
}
