// What the program writes: channel counts, sample rates, sample formats and channel masks.
#include "ProgramTestSupport.h"

#include <sndfile.h>

#include <fstream>
#include <tuple>

using namespace ProgramTest;

namespace
{
	// Runs the commands on short 44100 Hz inputs and reads the results back to check the
	// container, sample format, channel count, length and speaker map. Tests that decode first pan
	// a mono file into a first-order field, order1.wav, and then turn that into speaker channels.
	// Most tests overwrite one out.wav in a loop, so each result is read and checked before the
	// next run. The last test goes the other way: it varies the input container and expects the
	// output to stay the same.
	class SoundFieldProgramFormat : public FProgramTest
	{
	protected:
		void SetUp() override
		{
			FProgramTest::SetUp();
			// Both inputs share this rate and length, so one pair of expected values, 44100 and
			// 3000, serves all the channel cases.
			FAudio Mono = MakeSine(3000, 440.0, 0.5f, 44100);
			WriteAudio(Path("mono.wav"), Mono);
			FAudio SevenOne = MakeConstant(8, 3000, 0.1f, 44100);
			WriteAudio(Path("seven-one.wav"), SevenOne);
		}
	};

	// One successful command that writes out.wav, and the number of channels it must have.
	struct FChannelCase
	{
		std::vector<std::string> Arguments;
		int ExpectedChannels;
	};
}

TEST_F(SoundFieldProgramFormat, EveryCommandWritesTheChannelsOfItsOrderOrLayoutAtTheInputRate)
{
	// The decode and rotate rows need an ambisonic input, so this has to run before the loop.
	RunOk({"pan", "mono.wav", "-o", "order1.wav", "--order", "1"});
	// Ambisonic outputs have (order + 1) squared channels, so order 5 gives 36. Speaker outputs
	// have one channel per speaker, so 7.1.4 gives 12, and render with order 2 to 5.1 still gives
	// 6, because the order is only an intermediate step.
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
		// The command and its last argument are enough to tell the rows apart in a failure, as in
		// "encode 5".
		SCOPED_TRACE(Case.Arguments[0] + " " + Case.Arguments.back());
		RunOk(Case.Arguments);
		const FAudio Out = ReadAudio(Path("out.wav"));
		EXPECT_EQ(Out.NumChannels, Case.ExpectedChannels);
		EXPECT_EQ(Out.SampleRate, 44100);
		EXPECT_EQ(Out.NumFrames(), 3000);
		// No row passes --bits, so this pins 32-bit float as the default.
		EXPECT_EQ(Out.Format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
	}
}

TEST_F(SoundFieldProgramFormat, BitsChooseTheSampleFormatAndClipAtFullScale)
{
	// Panned straight ahead to order 1, a constant 1.5 gives 1.5 in channels 0 and 3 and
	// almost nothing in 1 and 2: integer output clips it to full scale instead of wrapping.
	WriteAudio(Path("loud.wav"), MakeConstant(1, 100, 1.5f));
	// Only float can hold 1.5; the integer formats stop at full scale.
	for (const auto& [Bits, Subformat, Expected] : {std::tuple{"16", SF_FORMAT_PCM_16, 1.0f},
			 std::tuple{"24", SF_FORMAT_PCM_24, 1.0f}, std::tuple{"32", SF_FORMAT_FLOAT, 1.5f}})
	{
		SCOPED_TRACE(Bits);
		RunOk({"pan", "loud.wav", "-o", "out.wav", "--order", "1", "--azimuth", "0", "--bits", Bits});
		const FAudio Out = ReadAudio(Path("out.wav"));
		EXPECT_EQ(Out.Format & SF_FORMAT_SUBMASK, Subformat);
		EXPECT_EQ(Out.Format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
		// The largest 16-bit sample is 32767 / 32768, about 0.99997, so the tolerance has to allow
		// for slightly less than 1.
		EXPECT_NEAR(Out.At(50, 0), Expected, 1e-4);
		EXPECT_NEAR(Out.At(50, 3), Expected, 1e-4);
		EXPECT_NEAR(Out.At(50, 1), 0.0f, 1e-4);
	}
}

TEST_F(SoundFieldProgramFormat, SpeakerOutputsCarryTheLayoutsChannelMask)
{
	RunOk({"pan", "mono.wav", "-o", "order1.wav", "--order", "1"});
	// Maps are listed in channel order, which follows the bit order of the WAV channel mask. That
	// puts the rear pair (bits 4 and 5) before the side pair (bits 9 and 10).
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
		// The mask lives in the extensible WAV header, so speaker outputs use WAVEX and not plain
		// WAV.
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
	// Panned to the speaker with id 1, which the file lists first. Had the program sorted the
	// speakers by id, the loudest channel would be 1 instead of 0.
	RunOk({"pan", "mono.wav", "-o", "order1.wav", "--order", "1", "--azimuth", "30"});
	RunOk({"decode", "order1.wav", "-o", "out.wav", "--layout", "reversed.txt"});
	const FAudio Out = ReadAudio(Path("out.wav"));
	// Plain WAV has no field for a mask, so a reader cannot assign these channels to the wrong
	// speakers.
	EXPECT_EQ(Out.Format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
	EXPECT_TRUE(Out.ChannelMap.empty());
	EXPECT_EQ(Out.LoudestChannel(), 0); // the speaker at 30° comes first in this file
}

TEST_F(SoundFieldProgramFormat, ReadsFlacAiffCafAndIntegerWav)
{
	const FAudio Source = MakeSine(2000, 300.0, 0.5f);
	WriteAudio(Path("float.wav"), Source);
	// The float WAV result is the yardstick; the runs below must repeat its pan settings exactly.
	RunOk({"pan", "float.wav", "-o", "reference.wav", "--order", "1", "--azimuth", "45"});
	const FAudio Reference = ReadAudio(Path("reference.wav"));
	for (const auto& [Name, Format] : {std::pair{"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
			 std::pair{"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16}, std::pair{"in.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT},
			 std::pair{"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24}})
	{
		SCOPED_TRACE(Name);
		// Same samples as the reference, with only the container and sample format changed.
		FAudio Encoded = Source;
		Encoded.Format = Format;
		WriteAudio(Path(Name), Encoded);
		RunOk({"pan", Name, "-o", "out.wav", "--order", "1", "--azimuth", "45"});
		const FAudio Out = ReadAudio(Path("out.wav"));
		// Equal sizes show that no container lost or padded frames, and keep the loop within both
		// arrays.
		ASSERT_EQ(Out.Samples.size(), Reference.Samples.size());
		for (std::size_t Index = 0; Index < Out.Samples.size(); ++Index)
		{
			// One 16-bit step is 1 / 32768, about 0.00003, which fits inside the tolerance of
			// 0.0001.
			ASSERT_NEAR(Out.Samples[Index], Reference.Samples[Index], 1e-4) << Index; // 16-bit quantisation
		}
	}
}
