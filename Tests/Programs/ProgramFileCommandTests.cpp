// Every command that reads and writes audio runs one skeleton: a table of the commands, each
// run with the options they share (--gain, --normalize, --force, -o -, --allow-short-input)
// and on the inputs they share (files cut short, streams that do not say how long they are),
// each case checking what the option means for that command.
#include "ProgramTestSupport.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>

using namespace ProgramTest;

namespace
{
	// Puts six commands through the same tests, so that a shared option or an odd input is checked
	// against each of them. The fixture makes three inputs of NumFrames frames, the last by
	// running the program itself. Each test loops over the command table, and the Arguments
	// helpers turn an entry into a full command line by swapping the input and adding the output
	// and further options. Runs overwrite the same out.wav, so a test reads a result before it
	// starts the next run.
	constexpr int NumFrames = 4800;

	// Arguments[1] must be the input file: the helper below replaces that element, and the tests
	// read the file it names.
	struct FCommand
	{
		std::vector<std::string> Arguments; // the command and its input; the output follows
		std::vector<std::string> Turn; // an option that spreads something across the input
	};

	// The bed is 5.1 (a default layout), the field first order, the source mono.
	const FCommand Commands[] = {
		{{"encode", "bed.wav", "--order", "2"}, {"--end-yaw", "90"}},
		{{"pan", "source.wav", "--order", "2", "--azimuth", "40"}, {"--end-azimuth", "90"}},
		{{"decode", "field.wav", "--layout", "5.1"}, {"--end-yaw", "90"}},
		{{"rotate", "field.wav", "--yaw", "30"}, {"--end-yaw", "90"}},
		{{"render", "bed.wav", "--order", "2", "--layout", "stereo"}, {"--end-yaw", "90"}},
		{{"binaural", "field.wav", "--order", "1"}, {"--end-yaw", "90"}},
	};

	class SoundFieldProgramFileCommands : public FProgramTest
	{
	protected:
		void SetUp() override
		{
			FProgramTest::SetUp();
			// The default action of SIGPIPE would end the whole test process when a run refuses a
			// stream and closes it early.
			std::signal(SIGPIPE, SIG_IGN); // a stream's reader may stop before the writer
			WriteAudio(Path("source.wav"), MakeSine(NumFrames, 440.0, 0.25f));
			FAudio Bed = MakeConstant(6, NumFrames, 0.0f);
			for (int Frame = 0; Frame < NumFrames; ++Frame)
			{
				for (int Channel = 0; Channel < 6; ++Channel)
				{
					// Samples are interleaved: frame 2 of channel 3 is at index 15 and holds 0.2
					// times sin(0.08). Each channel has its own frequency, so no two are alike.
					Bed.Samples[static_cast<std::size_t>(Frame * 6 + Channel)] =
						0.2f * static_cast<float>(std::sin(0.01 * Frame * (Channel + 1)));
				}
			}
			WriteAudio(Path("bed.wav"), Bed);
			RunOk({"pan", "source.wav", "-o", "field.wav", "--order", "1", "--azimuth", "70", "-q"});
		}

		// The command with its input replaced by Input, writing Output, with More after it.
		static std::vector<std::string> Arguments(const FCommand& Command, const std::string& Input,
			const std::string& Output, const std::vector<std::string>& More = {})
		{
			// For the encode entry with input cut.wav, output out.wav and --allow-short-input this
			// gives: encode cut.wav --order 2 -o out.wav -q --allow-short-input.
			std::vector<std::string> Result = Command.Arguments;
			Result[1] = Input;
			Result.insert(Result.end(), {"-o", Output, "-q"});
			Result.insert(Result.end(), More.begin(), More.end());
			return Result;
		}

		static std::vector<std::string> Arguments(const FCommand& Command, const std::vector<std::string>& More = {})
		{
			return Arguments(Command, Command.Arguments[1], "out.wav", More);
		}
	};
}

TEST_F(SoundFieldProgramFileCommands, GainScalesEverySampleOfTheRunWithout)
{
	// 6 dB is a factor of 10^(6/20), about 1.995. The comparison below is exact, which suits a
	// gain applied as one float multiplication of the finished sample.
	const float Gain = static_cast<float>(std::pow(10.0, 6.0 / 20.0));
	for (const FCommand& Command : Commands)
	{
		SCOPED_TRACE(Command.Arguments[0]);
		RunOk(Arguments(Command));
		const FAudio Plain = ReadAudio(Path("out.wav"));
		RunOk(Arguments(Command, {"--gain", "6"}));
		const FAudio Gained = ReadAudio(Path("out.wav"));
		ASSERT_EQ(Gained.Samples.size(), Plain.Samples.size());
		// Silence times any gain is still silence, so the plain run must hold a real signal for
		// the comparison to mean anything.
		ASSERT_GT(*std::max_element(Plain.Samples.begin(), Plain.Samples.end()), 0.01f);
		for (std::size_t Index = 0; Index < Plain.Samples.size(); ++Index)
		{
			ASSERT_EQ(Gained.Samples[Index], Plain.Samples[Index] * Gain) << "sample " << Index;
		}
	}
}

TEST_F(SoundFieldProgramFileCommands, NormalizeBringsThePeakToMinusOneDecibel)
{
	for (const FCommand& Command : Commands)
	{
		SCOPED_TRACE(Command.Arguments[0]);
		RunOk(Arguments(Command, {"--normalize"}));
		const FAudio Out = ReadAudio(Path("out.wav"));
		float Peak = 0.0f;
		for (const float Sample : Out.Samples)
		{
			Peak = std::max(Peak, std::fabs(Sample));
		}
		// -1 dB of full scale is 10^(-1/20), about 0.89125, and the peak is taken over all
		// channels together.
		EXPECT_NEAR(Peak, 0.8912509381337456, 1e-6);
	}
}

TEST_F(SoundFieldProgramFileCommands, AReadOnlyOutputIsReplacedOnlyWithForce)
{
	for (const FCommand& Command : Commands)
	{
		SCOPED_TRACE(Command.Arguments[0]);
		// The command before left its own out.wav here; a new file lets each command start from
		// the same read-only one.
		std::filesystem::remove(Path("out.wav"));
		std::ofstream(Path("out.wav")) << "older";
		ASSERT_EQ(chmod(Path("out.wav").c_str(), 0444), 0);
		const FRunResult Refused = Run(Arguments(Command));
		EXPECT_EQ(Refused.ExitCode, 1);
		EXPECT_NE(Refused.Err.find("--force"), std::string::npos) << Refused.Err;
		EXPECT_EQ(ReadBytes(Path("out.wav")), "older");
		RunOk(Arguments(Command, {"--force"}));
		EXPECT_EQ(ReadAudio(Path("out.wav")).NumFrames(), NumFrames);
	}
}

TEST_F(SoundFieldProgramFileCommands, StandardOutputCarriesTheAudioOfTheFile)
{
	for (const FCommand& Command : Commands)
	{
		SCOPED_TRACE(Command.Arguments[0]);
		RunOk(Arguments(Command));
		std::ofstream(Path("stdout.wav")).close(); // the standard output the program is given
		FRunLimits Limits;
		Limits.StandardOutput = "stdout.wav";
		const FRunResult Result = Run(Arguments(Command, Command.Arguments[1], "-"), Limits);
		ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
		EXPECT_EQ(ReadAudio(Path("stdout.wav")).Samples, ReadAudio(Path("out.wav")).Samples);
	}
}

TEST_F(SoundFieldProgramFileCommands, AnInputCutShortIsAnErrorUnlessAccepted)
{
	for (const FCommand& Command : Commands)
	{
		SCOPED_TRACE(Command.Arguments[0]);
		const std::string Bytes = ReadBytes(Path(Command.Arguments[1]));
		// Eight bytes lead past the "data" tag and its 32-bit size to the first sample. For
		// field.wav, 4800 frames of 16 bytes are 76800 bytes, and keeping half leaves 38400, or
		// 2400 frames.
		const std::size_t DataStart = Bytes.find("data") + 8;
		std::ofstream(Path("cut.wav"), std::ios::binary) << Bytes.substr(0, DataStart + (Bytes.size() - DataStart) / 2);
		// Removes the result of the command before, which would otherwise look like output of the
		// refused run.
		std::filesystem::remove(Path("out.wav"));
		const FRunResult Refused = Run(Arguments(Command, "cut.wav", "out.wav"));
		EXPECT_EQ(Refused.ExitCode, 1);
		EXPECT_NE(Refused.Err.find("'cut.wav' ends after 2400 of the 4800 frames its header announces"), std::string::npos)
			<< Refused.Err;
		EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
		const FRunResult Accepted = Run(Arguments(Command, "cut.wav", "out.wav", {"--allow-short-input"}));
		EXPECT_EQ(Accepted.ExitCode, 0) << Accepted.Err;
		// The warning has to appear although the helper passes -q.
		EXPECT_NE(Accepted.Err.find("warning: 'cut.wav' ends after 2400"), std::string::npos) << Accepted.Err;
		EXPECT_EQ(ReadAudio(Path("out.wav")).NumFrames(), 2400);
	}
}

TEST_F(SoundFieldProgramFileCommands, AStreamOfUnknownLengthRefusesWhatNeedsItsLength)
{
	for (const FCommand& Command : Commands)
	{
		SCOPED_TRACE(Command.Arguments[0]);
		const std::string Stream = AsStreamOfUnknownLength(ReadBytes(Path(Command.Arguments[1])));
		std::filesystem::remove(Path("turning"));
		// Opening a FIFO to write normally waits for a reader, so the feeding runs in its own
		// thread, which is joined before the next stream is set up.
		std::thread Writer = FeedFifo(Path("turning"), Stream);
		const FRunResult Turn = Run(Arguments(Command, "turning", "out.wav", Command.Turn));
		Writer.join();
		EXPECT_EQ(Turn.ExitCode, 1);
		EXPECT_NE(Turn.Err.find("'turning' is a stream that does not say how long it is"), std::string::npos) << Turn.Err;

		// A device can be read once too; it is refused before it is opened.
		const FRunResult Normalize = Run(Arguments(Command, "/dev/null", "out.wav", {"--normalize"}));
		EXPECT_EQ(Normalize.ExitCode, 1);
		EXPECT_NE(Normalize.Err.find("--normalize reads the input twice"), std::string::npos) << Normalize.Err;

		std::filesystem::remove(Path("steady"));
		std::thread SteadyWriter = FeedFifo(Path("steady"), Stream);
		// Without a turn nothing depends on the length, so the same stream is accepted and read to
		// its end.
		const FRunResult Steady = Run(Arguments(Command, "steady", "out.wav"));
		SteadyWriter.join();
		EXPECT_EQ(Steady.ExitCode, 0) << Steady.Err;
		EXPECT_EQ(ReadAudio(Path("out.wav")).NumFrames(), NumFrames);
	}
}
