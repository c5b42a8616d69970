// Inputs that are not what their header says: files cut short (also while they are read),
// streams that do not say how long they are, samples that are not numbers, and a FIFO given as
// a layout file. Streams come through FIFOs in the test's folder.
#include "ProgramTestSupport.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ProgramTest;

namespace
{
	constexpr int NumFrames = 4800;

	class SoundFieldProgramInputs : public FProgramTest
	{
	protected:
		void SetUp() override
		{
			FProgramTest::SetUp();
			std::signal(SIGPIPE, SIG_IGN); // a stream's reader may stop before the writer
			WriteAudio(Path("field.wav"), MakeConstant(4, NumFrames, 0.1f));
		}

		static std::vector<std::string> Decode(const std::string& Input, std::vector<std::string> More = {})
		{
			std::vector<std::string> Arguments{"decode", Input, "-o", "out.wav", "--layout", "stereo", "-q"};
			Arguments.insert(Arguments.end(), More.begin(), More.end());
			return Arguments;
		}
	};
}

TEST_F(SoundFieldProgramInputs, AFileCutShortIsAnErrorUnlessAccepted)
{
	// 4800 frames of 16 bytes announced, the file cut after 1000 of them and half a frame.
	const std::string Bytes = ReadBytes(Path("field.wav"));
	const std::size_t DataStart = Bytes.find("data") + 8;
	std::ofstream(Path("cut.wav"), std::ios::binary) << Bytes.substr(0, DataStart + 1000 * 16 + 8);

	const FRunResult Refused = Run(Decode("cut.wav"));
	EXPECT_EQ(Refused.ExitCode, 1);
	EXPECT_NE(Refused.Err.find("'cut.wav' ends after 1000 of the 4800 frames its header announces"), std::string::npos)
		<< Refused.Err;
	EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));

	const FRunResult Accepted = Run(Decode("cut.wav", {"--allow-short-input"}));
	EXPECT_EQ(Accepted.ExitCode, 0) << Accepted.Err;
	EXPECT_NE(Accepted.Err.find("warning: 'cut.wav' ends after 1000 of the 4800 frames"), std::string::npos)
		<< Accepted.Err;
	EXPECT_EQ(ReadAudio(Path("out.wav")).NumFrames(), 1000);
}

TEST_F(SoundFieldProgramInputs, AStreamCutWhileItIsReadIsAnError)
{
	// The header is whole and true; the stream ends after 1000 frames.
	const std::string Bytes = ReadBytes(Path("field.wav"));
	std::thread Writer = FeedFifo(Path("stream"), Bytes.substr(0, Bytes.find("data") + 8 + 1000 * 16));
	const FRunResult Result = Run(Decode("stream"));
	Writer.join();
	EXPECT_EQ(Result.ExitCode, 1);
	EXPECT_NE(Result.Err.find("'stream' ends after 1000 of the 4800 frames its header announces"), std::string::npos)
		<< Result.Err;
}

TEST_F(SoundFieldProgramInputs, AStreamOfUnknownLengthRefusesATurnAndIsOtherwiseReadToItsEnd)
{
	std::thread TurnWriter = FeedFifo(Path("turning"), AsStreamOfUnknownLength(ReadBytes(Path("field.wav"))));
	const FRunResult Turn = Run(Decode("turning", {"--end-yaw", "180"}));
	TurnWriter.join();
	EXPECT_EQ(Turn.ExitCode, 1);
	EXPECT_NE(Turn.Err.find("'turning' is a stream that does not say how long it is, so --end-yaw, --end-pitch and "
							"--end-roll cannot be spread across it"),
		std::string::npos) << Turn.Err;

	std::thread Writer = FeedFifo(Path("steady"), AsStreamOfUnknownLength(ReadBytes(Path("field.wav"))));
	const FRunResult Steady = Run(Decode("steady", {"--yaw", "30"}));
	Writer.join();
	EXPECT_EQ(Steady.ExitCode, 0) << Steady.Err;
	const FAudio Out = ReadAudio(Path("out.wav"));
	EXPECT_EQ(Out.NumFrames(), NumFrames);
	// Its length was unknown when writing began: RF64, whose sizes cannot wrap.
	EXPECT_EQ(Out.Format & SF_FORMAT_TYPEMASK, SF_FORMAT_RF64);
}

TEST_F(SoundFieldProgramInputs, SamplesThatAreNotNumbersAreCountedOnceAndNaNIsZeroInIntegerOutput)
{
	FAudio Field = MakeConstant(4, 100, 0.1f);
	for (int Channel = 0; Channel < 4; ++Channel)
	{
		Field.Samples[10 * 4 + Channel] = std::numeric_limits<float>::quiet_NaN();
	}
	Field.Samples[20 * 4] = std::numeric_limits<float>::infinity();
	WriteAudio(Path("odd.wav"), Field);
	const FRunResult Result = Run({"decode", "odd.wav", "-o", "out.wav", "--layout", "stereo", "--bits", "16", "-q"});
	EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
	EXPECT_NE(Result.Err.find("warning: 'odd.wav' holds 5 samples that are not finite numbers"), std::string::npos)
		<< Result.Err;
	EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1 + static_cast<long>(
		Result.Err.find("clip") != std::string::npos)) << Result.Err;
	const FAudio Out = ReadAudio(Path("out.wav"));
	ASSERT_EQ(Out.NumFrames(), 100);
	EXPECT_EQ(Out.At(10, 0), 0.0f);
	EXPECT_EQ(Out.At(10, 1), 0.0f);
	EXPECT_NE(Out.At(11, 0), 0.0f);
}

TEST_F(SoundFieldProgramInputs, AFifoGivenAsALayoutFileIsRefusedWithoutWaiting)
{
	ASSERT_EQ(mkfifo(Path("layout-fifo").c_str(), 0644), 0);
	std::thread Rescue = RescueFifoAfterThreeSeconds(Path("layout-fifo"));
	const FRunResult Result = Run({"decode", "field.wav", "-o", "out.wav", "--layout", "layout-fifo", "-q"});
	Rescue.join();
	EXPECT_EQ(Result.ExitCode, 1);
	EXPECT_NE(Result.Err.find("layout file 'layout-fifo' is not a regular file"), std::string::npos) << Result.Err;
}

TEST_F(SoundFieldProgramInputs, AnOggFileCutShortIsReportedAndLeavesNoLeakOfOurs)
{
	// libsndfile's failed Ogg open leaks inside libvorbis (suppressed, scripts/lsan.supp); under
	// LeakSanitizer any other leak on this path changes the exit status.
	FAudio Tone = MakeSine(4800, 440.0, 0.5f);
	Tone.Format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
	WriteAudio(Path("tone.ogg"), Tone);
	const std::string Bytes = ReadBytes(Path("tone.ogg"));
	std::ofstream(Path("cut.ogg"), std::ios::binary) << Bytes.substr(0, Bytes.size() / 2);
	const FRunResult Result = Run({"pan", "cut.ogg", "-o", "out.wav", "-q"});
	EXPECT_EQ(Result.ExitCode, 1) << Result.Err;
	EXPECT_NE(Result.Err.find("'cut.ogg'"), std::string::npos) << Result.Err;
	EXPECT_EQ(Result.Err.find("LeakSanitizer"), std::string::npos) << Result.Err;
}

TEST_F(SoundFieldProgramInputs, NormalizingAStreamIsRefusedBeforeItIsRead)
{
	// --normalize reads its input twice; a stream would give its second pass nothing.
	ASSERT_EQ(mkfifo(Path("stream.wav").c_str(), 0644), 0);
	std::thread Rescue = RescueFifoAfterThreeSeconds(Path("stream.wav"));
	const FRunResult Result = Run({"pan", "stream.wav", "-o", "out.wav", "--normalize", "-q"});
	Rescue.join();
	EXPECT_EQ(Result.ExitCode, 1);
	EXPECT_NE(Result.Err.find("--normalize reads the input twice, and 'stream.wav' is a stream"), std::string::npos)
		<< Result.Err;
	EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
}
