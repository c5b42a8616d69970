// Option values at the edges of what a double or float holds: every accepted value gives
// finite output, equal to that of the angle reduced modulo 360; values that cannot give one
// are refused with a message saying why. And the messages of the cases that used to say
// something else than what went wrong.
#include "ProgramTestSupport.h"

#include <cmath>
#include <cstdio>
#include <fstream>

using namespace ProgramTest;

namespace
{
	class SoundFieldProgramOptionValues : public FProgramTest
	{
	protected:
		void SetUp() override
		{
			FProgramTest::SetUp();
			WriteAudio(Path("mono.wav"), MakeSine(960, 440.0, 0.5f));
			WriteAudio(Path("field.wav"), MakeConstant(4, 960, 0.1f));
		}

		static std::string Exact(double Value)
		{
			char Text[40];
			std::snprintf(Text, sizeof(Text), "%.17g", Value);
			return Text;
		}

		// Runs the command with Option Value and, separately, with Value reduced modulo 360;
		// both must succeed with the same finite samples.
		void ExpectSameAsReduced(std::vector<std::string> Command, const std::string& Option, double Value)
		{
			std::vector<std::string> Huge = Command;
			Huge.insert(Huge.end(), {Option, Exact(Value), "-o", "huge.wav"});
			std::vector<std::string> Reduced = Command;
			Reduced.insert(Reduced.end(), {Option, Exact(std::fmod(Value, 360.0)), "-o", "reduced.wav"});
			RunOk(Huge);
			RunOk(Reduced);
			const FAudio A = ReadAudio(Path("huge.wav"));
			const FAudio B = ReadAudio(Path("reduced.wav"));
			ASSERT_EQ(A.Samples.size(), B.Samples.size());
			for (std::size_t Index = 0; Index < A.Samples.size(); ++Index)
			{
				ASSERT_TRUE(std::isfinite(A.Samples[Index])) << Option << " " << Value << " #" << Index;
				ASSERT_EQ(A.Samples[Index], B.Samples[Index]) << Option << " " << Value << " #" << Index;
			}
		}
	};
}

TEST_F(SoundFieldProgramOptionValues, HugeAnglesGiveTheOutputOfTheirReducedAngle)
{
	const std::vector<std::string> Decode{"decode", "field.wav", "--layout", "5.1", "-q"};
	for (const double Value : {6e307, -1.7e308, 1e300, 725.0})
	{
		ExpectSameAsReduced(Decode, "--yaw", Value);
		ExpectSameAsReduced(Decode, "--roll", Value);
	}
	ExpectSameAsReduced({"rotate", "field.wav", "-q"}, "--pitch", 6e307);
	ExpectSameAsReduced({"pan", "mono.wav", "-q"}, "--azimuth", 3.5e38);
	ExpectSameAsReduced({"pan", "mono.wav", "-q"}, "--azimuth", -1e308);
}

TEST_F(SoundFieldProgramOptionValues, HugeTurnsStayFiniteOrAreRefused)
{
	// A turn whose length a double holds is made (finite output, integers never stuck at full
	// scale); one beyond it is refused.
	const FRunResult Made = Run({"decode", "field.wav", "-o", "made.wav", "--layout", "stereo", "--bits", "16", "--yaw",
		"1e308", "--end-yaw", "-5e307", "-q"});
	ASSERT_EQ(Made.ExitCode, 0) << Made.Err;
	for (const float Sample : ReadAudio(Path("made.wav")).Samples)
	{
		ASSERT_GT(Sample, -1.0f);
	}
	const struct
	{
		std::vector<std::string> Arguments;
		std::string Message;
	} Refused[] = {
		{{"decode", "field.wav", "-o", "out.wav", "--layout", "stereo", "--yaw", "1e308", "--end-yaw", "-1e308"},
			"--end-yaw -1e+308: a turn of more than 1.8e308 degrees from 1e+308 is beyond a double"},
		{{"pan", "mono.wav", "-o", "out.wav", "--azimuth", "-3e38", "--end-azimuth", "3e38"},
			"--end-azimuth 3e+38: a sweep of more than 1e38 degrees from -3e+38 is beyond a float"},
	};
	for (const auto& Case : Refused)
	{
		const FRunResult Result = Run(Case.Arguments);
		EXPECT_EQ(Result.ExitCode, 1) << Case.Message;
		EXPECT_NE(Result.Err.find(Case.Message), std::string::npos) << Result.Err;
		EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
	}
}

TEST_F(SoundFieldProgramOptionValues, MessagesSayWhatIsWrongAndWhatIsAllowed)
{
	{
		std::ofstream Many(Path("many.txt"));
		for (int Speaker = 0; Speaker < 1025; ++Speaker)
		{
			Many << Speaker << " " << Speaker % 360 << " 0\n";
		}
	}
	std::ofstream(Path("three.txt")) << "0 330 0\n1 30 0\n2 0 0\n";
	{
		// 1025 channels of silence, written by hand: libsndfile writes no more than 1024.
		const uint16_t Channels = 1025;
		const uint32_t Rate = 48000;
		const uint16_t Align = 4 * Channels;
		std::ofstream Wide(Path("wide.wav"), std::ios::binary);
		auto Put = [&Wide](const auto& Value) { Wide.write(reinterpret_cast<const char*>(&Value), sizeof(Value)); };
		Wide << "RIFF";
		Put(uint32_t{4 + 8 + 16 + 8 + Align});
		Wide << "WAVEfmt ";
		Put(uint32_t{16});
		Put(uint16_t{3});
		Put(Channels);
		Put(Rate);
		Put(uint32_t{Rate * Align});
		Put(Align);
		Put(uint16_t{32});
		Wide << "data";
		Put(uint32_t{Align});
		Wide << std::string(Align, '\0');
	}
	const struct
	{
		std::vector<std::string> Arguments;
		std::string Message;
		int ExitCode;
	} Cases[] = {
		{{"decode", "field.wav", "-o", "out.wav", "--layout", "many.txt"},
			"cannot write 'out.wav': 1025 channels, and libsndfile writes at most 1024", 1},
		{{"decode", "field.wav", "-o", "out.wav", "--layout", "three.txt", "--path", "virtual-7.1"},
			"the virtual-7.1 path mixes its 7.1 down to 1, 2, 4, 6, 8 or 12 speakers; layout 'three.txt' has 3", 1},
		{{"encode", "mono.wav", "-o", "out.wav", "--order", "abc"}, "--order: must be a whole number from 0 to 5", 2},
		{{"render", "mono.wav", "-o", "out.wav", "--layout", "stereo", "--order", "9"},
			"--order: must be a whole number from 1 to 5", 2},
		{{"decode", "wide.wav", "-o", "out.wav", "--layout", "stereo"},
			"'wide.wav' has more channels than libsndfile reads (at most 1024)", 1},
		{{"decode", "field.wav", "-o", "out.wav", "--layout", "stereo", "--yaw", "12x"}, "--yaw: must be a number", 2},
		{{"decode", "field.wav", "-o", "out.wav", "--layout", "stereo", "--yaw", "1e999"},
			"--yaw: must be a finite number", 2},
	};
	for (const auto& Case : Cases)
	{
		const FRunResult Result = Run(Case.Arguments);
		EXPECT_EQ(Result.ExitCode, Case.ExitCode) << Case.Message;
		EXPECT_NE(Result.Err.find(Case.Message), std::string::npos) << Result.Err;
		EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
		EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
	}
}

TEST_F(SoundFieldProgramOptionValues, ValuesThatUsedToBeRefusedAreAccepted)
{
	// A number too small for a double is still a number (it is the nearest double, 0); a
	// layout file may start with a UTF-8 byte-order mark.
	std::ofstream(Path("marked.txt"), std::ios::binary) << "\xEF\xBB\xBF" << "0 330 0\n1 30 0\n";
	RunOk({"decode", "field.wav", "-o", "tiny.wav", "--layout", "stereo", "--yaw", "1e-400", "-q"});
	RunOk({"decode", "field.wav", "-o", "zero.wav", "--layout", "stereo", "--yaw", "0", "-q"});
	EXPECT_EQ(ReadBytes(Path("tiny.wav")), ReadBytes(Path("zero.wav")));
	RunOk({"decode", "field.wav", "-o", "marked.wav", "--layout", "marked.txt", "-q"});
	EXPECT_EQ(ReadAudio(Path("marked.wav")).NumChannels, 2);
}
