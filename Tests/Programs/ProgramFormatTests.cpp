// What the program writes: channel counts, sample rates, sample formats and channel masks.
#include "ProgramTestSupport.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <tuple>

using namespace ProgramTest;

namespace
{
	// Checks the files the program writes by opening them again and looking at channel count,
	// rate, sample encoding, container, channel mask and samples. The fixture provides a mono sine
	// and eight constant channels, both 3000 frames at 44100 Hz, and several tests first pan the
	// mono file into a first-order field to have something to decode or rotate. Later tests go
	// through input and output containers and the refusals for outputs that a container cannot
	// hold.
	class SoundFieldProgramFormat : public FProgramTest
	{
	protected:
		void SetUp() override
		{
			FProgramTest::SetUp();
			FAudio Mono = MakeSine(3000, 440.0, 0.5f, 44100);
			WriteAudio(Path("mono.wav"), Mono);
			FAudio SevenOne = MakeConstant(8, 3000, 0.1f, 44100);
			WriteAudio(Path("seven-one.wav"), SevenOne);
		}
	};

	struct FChannelCase
	{
		std::vector<std::string> Arguments;
		int ExpectedChannels;
	};
}

TEST_F(SoundFieldProgramFormat, EveryCommandWritesTheChannelsOfItsOrderOrLayoutAtTheInputRate)
{
	RunOk({"pan", "mono.wav", "-o", "order1.wav", "--order", "1"});
	// An ambisonic output of order N has (N+1)² channels, so order 3 gives 16 and order 5 gives
	// 36. A speaker output has one channel per speaker, counting LFE and height: 5.1 gives 6 and
	// 7.1.4 gives 12.
	const std::vector<FChannelCase> Cases = {
		{{"encode", "seven-one.wav", "-o", "out.wav", "--order", "0"}, 1},
		{{"encode", "seven-one.wav", "-o", "out.wav", "--order", "3"}, 16},
		{{"encode", "seven-one.wav", "-o", "out.wav", "--order", "5"}, 36},
		{{"pan", "mono.wav", "-o", "out.wav", "--order", "2"}, 9},
		{{"pan", "mono.wav", "-o", "out.wav", "--order", "4"}, 25},
		{{"decode", "order1.wav", "-o", "out.wav", "--layout", "mono"}, 1},
		{{"decode", "order1.wav", "-o", "out.wav", "--layout", "stereo"}, 2},
		{{"decode", "order1.wav", "-o", "out.wav", "--layout", "quad"}, 4},
		{{"decode", "order1.wav", "-o", "out.wav", "--layout", "5.1", "--path", "virtual-7.1"}, 6},
		{{"decode", "order1.wav", "-o", "out.wav", "--layout", "7.1.4"}, 12},
		{{"rotate", "order1.wav", "-o", "out.wav", "--yaw", "30"}, 4},
		{{"render", "seven-one.wav", "-o", "out.wav", "--order", "2", "--layout", "5.1"}, 6},
		{{"render", "seven-one.wav", "-o", "out.wav", "--layout", "stereo", "--path", "virtual-7.1"}, 2},
	};
	for (const FChannelCase& Case : Cases)
	{
		// The command name alone repeats across cases, so the last argument is added to tell them
		// apart.
		SCOPED_TRACE(Case.Arguments[0] + " " + Case.Arguments.back());
		RunOk(Case.Arguments);
		const FAudio Out = ReadAudio(Path("out.wav"));
		EXPECT_EQ(Out.NumChannels, Case.ExpectedChannels);
		EXPECT_EQ(Out.SampleRate, 44100);
		EXPECT_EQ(Out.NumFrames(), 3000);
		// No case passes --bits, so this checks that float is the default encoding.
		EXPECT_EQ(Out.Format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
	}
}

TEST_F(SoundFieldProgramFormat, BitsChooseTheSampleFormatAndClipAtFullScale)
{
	// Panned straight ahead to order 1, a constant 1.5 gives 1.5 in channels 0 and 3 and
	// almost nothing in 1 and 2: integer output clips it to full scale instead of wrapping.
	WriteAudio(Path("loud.wav"), MakeConstant(1, 100, 1.5f));
	// Each tuple holds the --bits value, the encoding it must give and the sample expected for the
	// input of 1.5. Here 32 bits means float, which can hold 1.5 unclipped.
	for (const auto& [Bits, Subformat, Expected] : {std::tuple{"16", SF_FORMAT_PCM_16, 1.0f},
			 std::tuple{"24", SF_FORMAT_PCM_24, 1.0f}, std::tuple{"32", SF_FORMAT_FLOAT, 1.5f}})
	{
		SCOPED_TRACE(Bits);
		RunOk({"pan", "loud.wav", "-o", "out.wav", "--order", "1", "--azimuth", "0", "--bits", Bits});
		const FAudio Out = ReadAudio(Path("out.wav"));
		EXPECT_EQ(Out.Format & SF_FORMAT_SUBMASK, Subformat);
		EXPECT_EQ(Out.Format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
		// 16-bit full scale reads back as 32767/32768, about 0.99997, so the tolerance of 1e-4 has
		// to cover a gap of about 3e-5.
		EXPECT_NEAR(Out.At(50, 0), Expected, 1e-4);
		EXPECT_NEAR(Out.At(50, 3), Expected, 1e-4);
		EXPECT_NEAR(Out.At(50, 1), 0.0f, 1e-4);
	}
}

TEST_F(SoundFieldProgramFormat, SpeakerOutputsCarryTheLayoutsChannelMask)
{
	RunOk({"pan", "mono.wav", "-o", "order1.wav", "--order", "1"});
	// The maps follow the order of the bits in a WAV channel mask, in which the rear pair comes
	// before the side pair. A file with a mask stores its channels in that order, so these lists
	// also fix the channel order of each layout.
	const std::vector<std::pair<std::string, std::vector<int>>> Cases = {
		{"mono", {SF_CHANNEL_MAP_CENTER}},
		{"stereo", {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT}},
		{"quad", {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT}},
		{"7.1", {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE,
					SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT, SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT}},
		{"7.1.4", {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE,
					  SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT, SF_CHANNEL_MAP_SIDE_LEFT,
					  SF_CHANNEL_MAP_SIDE_RIGHT, SF_CHANNEL_MAP_TOP_FRONT_LEFT, SF_CHANNEL_MAP_TOP_FRONT_RIGHT,
					  SF_CHANNEL_MAP_TOP_REAR_LEFT, SF_CHANNEL_MAP_TOP_REAR_RIGHT}},
	};
	for (const auto& [Layout, Map] : Cases)
	{
		SCOPED_TRACE(Layout);
		RunOk({"decode", "order1.wav", "-o", "out.wav", "--layout", Layout});
		const FAudio Out = ReadAudio(Path("out.wav"));
		// A plain WAV header has no field for a mask, so the extensible form is needed, even for
		// mono.
		EXPECT_EQ(Out.Format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAVEX);
		EXPECT_EQ(Out.ChannelMap, Map);
	}

	// Ambisonics carry no speaker mask.
	EXPECT_TRUE(ReadAudio(Path("order1.wav")).ChannelMap.empty());
}

TEST_F(SoundFieldProgramFormat, ALayoutAMaskCannotDescribeIsWrittenWithoutOne)
{
	// Ids out of mask order: a mask would reorder the channels, so none is written.
	std::ofstream(Path("reversed.txt")) << "1 30 0\n0 330 0\n";
	// The source is panned to 30° so that one speaker is clearly louder; the other, at 330°, is on
	// the opposite side.
	RunOk({"pan", "mono.wav", "-o", "order1.wav", "--order", "1", "--azimuth", "30"});
	RunOk({"decode", "order1.wav", "-o", "out.wav", "--layout", "reversed.txt"});
	const FAudio Out = ReadAudio(Path("out.wav"));
	EXPECT_EQ(Out.Format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
	EXPECT_TRUE(Out.ChannelMap.empty());
	EXPECT_EQ(Out.LoudestChannel(), 0); // the speaker at 30° comes first in this file
}

TEST_F(SoundFieldProgramFormat, ReadsFlacAiffCafAndIntegerWav)
{
	const FAudio Source = MakeSine(2000, 300.0, 0.5f);
	WriteAudio(Path("float.wav"), Source);
	RunOk({"pan", "float.wav", "-o", "reference.wav", "--order", "1", "--azimuth", "45"});
	const FAudio Reference = ReadAudio(Path("reference.wav"));
	for (const auto& [Name, Format] : {std::pair{"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
			 std::pair{"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16}, std::pair{"in.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT},
			 std::pair{"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24}})
	{
		SCOPED_TRACE(Name);
		// Same samples, other container or encoding: after the same pan, a difference can come
		// only from how the input was stored or read.
		FAudio Encoded = Source;
		Encoded.Format = Format;
		WriteAudio(Path(Name), Encoded);
		RunOk({"pan", Name, "-o", "out.wav", "--order", "1", "--azimuth", "45"});
		const FAudio Out = ReadAudio(Path("out.wav"));
		ASSERT_EQ(Out.Samples.size(), Reference.Samples.size());
		for (std::size_t Index = 0; Index < Out.Samples.size(); ++Index)
		{
			// A 16-bit step is 1/32768, about 3.1e-5, which stays below the tolerance; the CAF and
			// 24-bit inputs are held to the same bound.
			ASSERT_NEAR(Out.Samples[Index], Reference.Samples[Index], 1e-4) << Index; // 16-bit quantisation
		}
	}
}

TEST_F(SoundFieldProgramFormat, TheOutputsExtensionChoosesItsContainer)
{
	RunOk({"pan", "mono.wav", "-o", "order1.wav", "--order", "1", "--azimuth", "30"});
	const FAudio Reference = ReadAudio(Path("order1.wav"));
	struct FContainerCase
	{
		std::string Name;
		std::vector<std::string> Bits;
		int Format;
		double Tolerance; // the encoding's quantisation, or Vorbis's loss
	};
	// Tolerance follows the encoding: a 16-bit step is about 3.1e-5 and a 24-bit step about
	// 1.2e-7, while float must match exactly. out.FLAC shows that the extension's case does not
	// matter, and a name without an extension becomes WAV.
	const std::vector<FContainerCase> Cases = {
		{"out.flac", {"--bits", "16"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1e-4},
		{"out.FLAC", {"--bits", "24"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1e-6},
		{"out.ogg", {}, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.05},
		{"out.aiff", {}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 0.0},
		{"out.aif", {"--bits", "24"}, SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1e-6},
		{"out.caf", {}, SF_FORMAT_CAF | SF_FORMAT_FLOAT, 0.0},
		{"out.w64", {"--bits", "16"}, SF_FORMAT_W64 | SF_FORMAT_PCM_16, 1e-4},
		{"out.rf64", {}, SF_FORMAT_RF64 | SF_FORMAT_FLOAT, 0.0},
		{"out.wave", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0},
		{"no-extension", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0},
	};
	for (const FContainerCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		std::vector<std::string> Arguments = {"pan", "mono.wav", "-o", Case.Name, "--order", "1", "--azimuth", "30"};
		Arguments.insert(Arguments.end(), Case.Bits.begin(), Case.Bits.end());
		RunOk(Arguments);
		const FAudio Out = ReadAudio(Path(Case.Name));
		// Compared without masking any bits, so container and encoding must both match.
		EXPECT_EQ(Out.Format, Case.Format);
		ASSERT_EQ(Out.Samples.size(), Reference.Samples.size());
		double Largest = 0.0;
		for (std::size_t Index = 0; Index < Out.Samples.size(); ++Index)
		{
			Largest = std::max(Largest, std::fabs(static_cast<double>(Out.Samples[Index]) - Reference.Samples[Index]));
		}
		EXPECT_LE(Largest, Case.Tolerance);
	}

	// A speaker output keeps its channel mask in the containers that carry one.
	RunOk({"decode", "order1.wav", "-o", "out.caf", "--layout", "quad"});
	EXPECT_EQ(ReadAudio(Path("out.caf")).ChannelMap,
		(std::vector<int>{SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT}));
}

TEST_F(SoundFieldProgramFormat, AnOutputItsContainerCannotHoldIsRefusedBeforeAnyFileIsMade)
{
	// Both inputs are made before the loop: order 3 gives 16 channels, twice what FLAC can hold.
	// They are also why the listing below has four names.
	RunOk({"pan", "mono.wav", "-o", "order1.wav", "--order", "1"});
	RunOk({"encode", "seven-one.wav", "-o", "order3.wav", "--order", "3"});
	struct FRefusal
	{
		std::vector<std::string> Arguments;
		std::string Says;
	};
	// The last case repeats the .mp3 refusal with --normalize, which reads the input twice; the
	// name has to be refused on that path too.
	const std::vector<FRefusal> Cases = {
		{{"decode", "order1.wav", "-o", "out.mp3", "--layout", "stereo"},
			"the program writes no .mp3 files; name it .wav, .wave, .amb, .rf64, .w64, .aiff, .aif, .caf, .flac, .ogg"},
		{{"pan", "mono.wav", "-o", "out.opus", "--order", "1"}, "writes no .opus files"},
		{{"decode", "order1.wav", "-o", "out.flac", "--layout", "stereo"}, "FLAC holds integer samples; give --bits 16 or 24"},
		{{"rotate", "order3.wav", "-o", "out.flac", "--bits", "24"}, "16 channels at 44100 Hz in it (FLAC holds at most 8)"},
		{{"pan", "mono.wav", "-o", "out.ogg", "--order", "1", "--bits", "16"}, "stores no sample bits; leave --bits out"},
		{{"encode", "seven-one.wav", "-o", "out.caf", "--order", "1", "--output-format", "fuma"},
			"only a WAV file carries the B-format flag that says it holds FuMa; name it .amb"},
		{{"decode", "order1.wav", "-o", "out.mp3", "--layout", "stereo", "--normalize"}, "writes no .mp3 files"},
	};
	for (const FRefusal& Case : Cases)
	{
		// Arguments[3] is the output name in every case, since each begins with command, input and
		// -o.
		SCOPED_TRACE(Case.Arguments[3]);
		const FRunResult Result = Run(Case.Arguments);
		EXPECT_EQ(Result.ExitCode, 1);
		EXPECT_NE(Result.Err.find(Case.Says), std::string::npos) << Result.Err;
		EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
		// The vector is in alphabetical order, and the comparison relies on ListFiles returning
		// names that way.
		EXPECT_EQ(ListFiles(), (std::vector<std::string>{"mono.wav", "order1.wav", "order3.wav", "seven-one.wav"}));
	}
}

TEST_F(SoundFieldProgramFormat, AnAiffOutputThatMayPassItsSizesIsRefused)
{
	RunOk({"pan", "mono.wav", "-o", "order1.wav", "--order", "1"});
	FRunLimits Lowered;
	// 3000 frames of 4 channels of 4 bytes are 48000 bytes, well over 20000, so the size check is
	// reached without gigabytes of audio.
	Lowered.Environment = {"SOUNDFIELD_RIFF_LIMIT=20000"}; // 3000 frames of 4 floats pass it
	const FRunResult Aiff = Run({"rotate", "order1.wav", "-o", "out.aiff", "--yaw", "10"}, Lowered);
	EXPECT_EQ(Aiff.ExitCode, 1);
	EXPECT_NE(Aiff.Err.find("more than AIFF's 32-bit sizes hold; name it .caf, .w64 or .rf64"), std::string::npos) << Aiff.Err;
	// W64 has 64-bit sizes, so the same amount of audio under the same lowered limit is accepted.
	EXPECT_EQ(Run({"rotate", "order1.wav", "-o", "out.w64", "--yaw", "10"}, Lowered).ExitCode, 0);
	EXPECT_EQ(ReadAudio(Path("out.w64")).Format, SF_FORMAT_W64 | SF_FORMAT_FLOAT);
}
