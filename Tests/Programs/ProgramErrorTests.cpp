// Bad input: one line naming the problem, a non-zero exit, and no output left behind.
#include "ProgramTestSupport.h"

#include <algorithm>
#include <fstream>

using namespace ProgramTest;

namespace
{
	// Gives the program bad files, bad option values and odd arguments and checks how each run
	// ends. Before a test the fixture fills a folder with small audio and layout files, several of
	// them wrong in one way. The table test runs one bad command after another and compares exit
	// code, both output streams and the folder's listing with what it expects. The other tests
	// cover help, overlong arguments and a run that exhausts its memory.
	class SoundFieldProgramErrors : public FProgramTest
	{
	protected:
		void SetUp() override
		{
			FProgramTest::SetUp();
			// Ambisonics of order N has (N+1)² channels, so the counts pick the error: 3 fits no
			// order, 1 would be order 0, 9 is order 2, and 4 is order 1, which decodes normally.
			WriteAudio(Path("mono.wav"), MakeSine(500, 440.0, 0.5f));
			WriteAudio(Path("three.wav"), MakeConstant(3, 500, 0.1f));
			WriteAudio(Path("nine.wav"), MakeConstant(9, 500, 0.1f));
			WriteAudio(Path("four.wav"), MakeConstant(4, 500, 0.1f));
			// Each temporary stream closes at the end of its statement, so the text is written out
			// before the program runs.
			std::ofstream(Path("notes.txt")) << "not audio at all\n";
			std::ofstream(Path("bad-layout.txt")) << "0 330 0\n1 thirty 0\n";
			std::ofstream(Path("high-layout.txt")) << "0 330 0\n1 30 95\n";
			std::ofstream(Path("twice-layout.txt")) << "0 330 0\n0 30 0\n";
			std::ofstream(Path("empty-layout.txt")) << "# nothing\n\n";
		}
	};

	// One bad command line and how it must end. Message is searched for as a substring, so a case
	// may hold just an option's name, such as "--yaw", and leave the rest of the wording free.
	struct FErrorCase
	{
		std::vector<std::string> Arguments;
		std::string Message; // expected within the one line on stderr
		int ExitCode;
	};
}

TEST_F(SoundFieldProgramErrors, EachProblemGetsOneLineAndANonZeroExitAndLeavesNoFile)
{
	// File names are relative, so the runs must start in the fixture's folder. Exit code 1 goes
	// with files, layouts and combinations that fail once the command line is understood; 2 goes
	// with a missing or unknown command, a missing option or a value its option does not accept.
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
		{{"unmix", "four.wav"}, "unknown command 'unmix' (commands: encode, pan, decode, rotate, render, scene, plot, compare-decoders, demo, layouts, binaural, binaural-quality, play)", 2},
		{{"-q"}, "A subcommand is required", 2},
	};
	// Taken once, before the first run: a file left by one case also fails the cases after it, so
	// the first failure names the culprit.
	const std::vector<std::string> FilesBefore = ListFiles();
	for (const FErrorCase& Case : Cases)
	{
		std::string Command;
		for (const std::string& Argument : Case.Arguments)
		{
			Command += Argument + " ";
		}
		SCOPED_TRACE(Command);
		const FRunResult Result = Run(Case.Arguments);
		EXPECT_EQ(Result.ExitCode, Case.ExitCode);
		// rfind with position 0 can match at the start only, so the result is 0 exactly when the
		// text begins with the prefix.
		EXPECT_EQ(Result.Err.rfind("soundfield: ", 0), 0u) << Result.Err;
		EXPECT_NE(Result.Err.find(Case.Message), std::string::npos) << Result.Err;
		EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
		EXPECT_TRUE(Result.Out.empty()) << Result.Out;
		EXPECT_EQ(ListFiles(), FilesBefore);
	}
}

TEST_F(SoundFieldProgramErrors, HelpIsNoError)
{
	const FRunResult Result = Run({"decode", "--help"});
	EXPECT_EQ(Result.ExitCode, 0);
	EXPECT_NE(Result.Out.find("--layout"), std::string::npos);
}

// Names and words of any length come back cut: a message never grows with an argument.
TEST_F(SoundFieldProgramErrors, LongArgumentsAreCutInTheirMessages)
{
	const std::string Word(100000, 'w');
	const FRunResult Command = Run({Word});
	EXPECT_EQ(Command.ExitCode, 2);
	// The first 64 bytes are kept, followed by the full length. Only the start is compared because
	// the list of commands comes after it, and the failure text is cut to 200 bytes.
	EXPECT_EQ(Command.Err.rfind("soundfield: unknown command '" + std::string(64, 'w') + "…' (100000 bytes) (commands: ", 0), 0u)
		<< Command.Err.substr(0, 200);
	// 2000 letters and ".wav" make the 2004 bytes in the message. File names keep 1024 bytes where
	// command words keep 64, so the extension is lost in the cut.
	const std::string Name = std::string(2000, 'n') + ".wav";
	const FRunResult Input = Run({"decode", Name, "-o", "out.wav", "--layout", "7.1"});
	EXPECT_EQ(Input.ExitCode, 1);
	EXPECT_EQ(Input.Err, "soundfield: cannot read '" + std::string(1024, 'n') + "…' (2004 bytes): no such file\n");
	const FRunResult Extra = Run({"layouts", Word});
	EXPECT_EQ(Extra.ExitCode, 2);
	EXPECT_LT(Extra.Err.size(), 2200u);
	EXPECT_EQ(std::count(Extra.Err.begin(), Extra.Err.end(), '\n'), 1);
}

// An exception of the standard library or another library (here std::bad_alloc while a layout
// file too large for the memory the run may take is read) ends the run in one line and exit 1,
// not in an abort. An address
// space limit cannot be set under AddressSanitizer, whose shadow memory needs terabytes of it.
TEST_F(SoundFieldProgramErrors, RunningOutOfMemoryEndsInOneLine)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "no address space limit under AddressSanitizer";
#else
	// A name of 60 MB: read, copied and parsed, more than the 150 MB the run may take.
	std::ofstream(Path("huge.json")) << "{\"LoudspeakerLayout\": {\"Loudspeakers\": [{\"Azimuth\": \""
									 << std::string(60'000'000, 'x') << "\"}]}}";
	FRunLimits Limits;
	// 150 << 20 is 157,286,400 bytes: one copy of the 60,000,000-byte name fits, but three copies,
	// 180,000,000 bytes, cannot.
	Limits.MaxAddressSpaceBytes = 150L << 20;
	const FRunResult Result = Run({"decode", "four.wav", "-o", "out.wav", "--layout", "huge.json"}, Limits);
	EXPECT_EQ(Result.ExitCode, 1);
	EXPECT_EQ(Result.Err, "soundfield: out of memory: the run needs more memory than the system gives it\n");
	EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
	// Besides the output itself, no file with ".partial" in its name may stay behind.
	for (const std::string& File : ListFiles())
	{
		EXPECT_EQ(File.find(".partial"), std::string::npos) << File;
	}
#endif
}
