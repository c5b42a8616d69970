// The scene command: the bus it writes, its decodes, and the scenes and files it refuses.
#include "ProgramTestSupport.h"

#include <cmath>
#include <fstream>

using namespace ProgramTest;

namespace
{
	// Empty, but its name becomes part of each test's folder name in SetUp.
	class SoundFieldProgramScene : public FProgramTest
	{
	};

	// The temporary stream closes at the end of the statement, so the text is written out before
	// the program runs. An existing file is replaced, which lets a loop reuse one name.
	void WriteScene(const std::filesystem::path& Path, const std::string& Text)
	{
		std::ofstream(Path) << Text;
	}
}

TEST_F(SoundFieldProgramScene, AStillSourceIsPannedAndTheBusRunsAsLongAsTheLongestFile)
{
	WriteAudio(Path("long.wav"), MakeSine(4800, 500.0, 0.5f));
	WriteAudio(Path("short.wav"), MakeSine(1000, 700.0, 0.5f));
	// The stream in WriteScene does not create folders, so this one has to exist first.
	std::filesystem::create_directory(Path("scenes"));
	// Files relative to the scene's own folder; the short source ahead, the long one at 90° right.
	WriteScene(Path("scenes/still.json"),
		R"({"distance": {"curve": "none"}, "sources": [
			{"file": "../long.wav", "gain": -6.0206, "path": [{"time": 0, "azimuth": 90}]},
			{"file": "../short.wav", "path": [{"time": 0, "azimuth": 0}]}]})");
	// Order 1 gives (1 + 1)² = 4 channels.
	RunOk({"scene", "scenes/still.json", "-o", "bus.wav", "--order", "1", "--block", "256"});
	const FAudio Bus = ReadAudio(Path("bus.wav"));
	ASSERT_EQ(Bus.NumChannels, 4);
	ASSERT_EQ(Bus.NumFrames(), 4800);
	// The file's samples made again as the reference: −6.0206 dB is 10^(−6.0206 / 20) ≈ 0.5, the
	// factor expected below.
	const FAudio Long = MakeSine(4800, 500.0, 0.5f);
	// After the first block's fade in and the short file's end: the long source alone, at 90°
	// right, its W the samples at half amplitude and Y (left) the negated same.
	for (long Frame = 1200; Frame < 4800; Frame += 97)
	{
		// The stride of 97 is one more than the sine's period of 48000 / 500 = 96 frames, so each
		// check lands one frame further along the wave. A stride of 96 would meet a zero crossing
		// every time, as 1200 is 12.5 periods.
		EXPECT_NEAR(Bus.At(Frame, 0), 0.5f * Long.Samples[Frame], 1e-5) << Frame;
		EXPECT_NEAR(Bus.At(Frame, 1), -0.5f * Long.Samples[Frame], 1e-5) << Frame;
		// Front to back, a source at 90° contributes cos 90° = 0, while the one ahead would show
		// here if it still sounded.
		EXPECT_NEAR(Bus.At(Frame, 3), 0.0f, 1e-5) << Frame;
	}
}

TEST_F(SoundFieldProgramScene, DecodesToSpeakersAndToHeadphones)
{
	// 9600 frames at 48 kHz last 0.2 s, the time of the moving source's last point, so it moves
	// throughout the file.
	WriteAudio(Path("a.wav"), MakeSine(9600, 300.0, 0.3f));
	WriteAudio(Path("b.wav"), MakeSine(9600, 900.0, 0.3f));
	WriteScene(Path("moving.json"),
		R"({"distance": {"curve": "inverse", "air": true}, "nearFieldRadius": 2, "sources": [
			{"file": "a.wav", "nearField": true, "path": [{"time": 0, "azimuth": -30, "distance": 1.5}, {"time": 0.2, "azimuth": 120, "elevation": 30, "distance": 0.7}]},
			{"file": "b.wav", "spread": 120, "path": [{"time": 0, "azimuth": 110, "distance": 30}]}]})");
	RunOk({"scene", "moving.json", "-o", "speakers.wav", "--order", "3", "--layout", "7.1.4"});
	RunOk({"scene", "moving.json", "-o", "designed.wav", "--order", "3", "--layout", "7.1.4", "--decoder", "allrad"});
	RunOk({"scene", "moving.json", "-o", "ears.wav", "--order", "3", "--layout", "binaural"});
	const FAudio Speakers = ReadAudio(Path("speakers.wav"));
	EXPECT_EQ(Speakers.NumChannels, 12);
	EXPECT_EQ(Speakers.NumFrames(), 9600);
	EXPECT_EQ(ReadAudio(Path("designed.wav")).NumChannels, 12);
	const FAudio Ears = ReadAudio(Path("ears.wav"));
	EXPECT_EQ(Ears.NumChannels, 2);
	// Only a lower bound, so a headphone decode that rings on past the sources passes too.
	EXPECT_GE(Ears.NumFrames(), 9600);
	EXPECT_GT(Ears.Rms(0), 1e-3);
	EXPECT_GT(Ears.Rms(1), 1e-3);
}

TEST_F(SoundFieldProgramScene, AMalformedSceneIsOneLineNamingTheKeyAndNoOutput)
{
	WriteAudio(Path("a.wav"), MakeSine(480, 300.0, 0.3f));
	WriteAudio(Path("stereo.wav"), MakeConstant(2, 480, 0.1f));
	const struct
	{
		const char* Scene;
		const char* Message;
	} Cases[] = {
		{R"({"sources": [{"file": "a.wav", "path": [{"time": 0, "azimut": 30}]}]})", "sources[0].path[0].azimut"},
		{R"({"sources": [{"file": "a.wav", "gain": "loud", "path": [{"time": 0, "azimuth": 30}]}]})", "sources[0].gain"},
		{R"({"distance": {"rolloff": -1}, "sources": [{"file": "a.wav", "path": [{"time": 0, "azimuth": 30}]}]})", "distance.rolloff"},
		{R"({"sources": [{"file": "stereo.wav", "path": [{"time": 0, "azimuth": 30}]}]})", "has 2 channels: a scene takes mono files"},
		{R"({"sources": [{"file": "missing.wav", "path": [{"time": 0, "azimuth": 30}]}]})", "missing.wav"},
		{R"({"sources": [)", "not JSON"},
	};
	for (const auto& Case : Cases)
	{
		WriteScene(Path("bad.json"), Case.Scene);
		const FRunResult Result = Run({"scene", "bad.json", "-o", "out.wav"});
		EXPECT_EQ(Result.ExitCode, 1) << Case.Scene;
		EXPECT_NE(Result.Err.find(Case.Message), std::string::npos) << Result.Err;
		// Exactly one newline: neither a silent failure nor a second line of explanation passes.
		EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
		EXPECT_FALSE(std::filesystem::exists(Path("out.wav"))) << Case.Scene;
	}
	const FRunResult Order0 = Run({"scene", "bad.json", "-o", "out.wav", "--order", "0", "--layout", "stereo"});
	EXPECT_EQ(Order0.ExitCode, 1);
}
