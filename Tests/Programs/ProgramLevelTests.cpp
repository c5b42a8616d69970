// Output levels: --gain, --normalize, the clip warning of integer outputs, and the peak and
// loudness columns of decode's table.
#include "DirectionConventions.h"
#include "Loudness.h"
#include "ProgramTestSupport.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <regex>

using namespace ProgramTest;

namespace
{
	// −1 dB relative to full scale as an amplitude: 10^(−1/20) ≈ 0.8913.
	constexpr double MinusOneDbfs = 0.8912509381337456;

	// Largest absolute sample over all channels together, as the samples are interleaved. It is 0
	// for empty audio, and it does not estimate peaks between samples.
	double PeakOf(const FAudio& Audio)
	{
		double Peak = 0.0;
		for (const float Sample : Audio.Samples)
		{
			Peak = std::max(Peak, std::fabs(static_cast<double>(Sample)));
		}
		return Peak;
	}

	// Supplies order3.wav, an order 3 field whose source stands at the right stereo speaker, and
	// bed.wav, a quiet eight-channel constant.
	class SoundFieldProgramLevels : public FProgramTest
	{
	protected:
		void SetUp() override
		{
			FProgramTest::SetUp();
			// A −1 dBFS source panned at order 3: decoded to stereo it peaks far above full scale.
			WriteAudio(Path("loud.wav"), MakeSine(96000, 440.0, static_cast<float>(MinusOneDbfs)));
			// Panning needs loud.wav on disk first. The float output keeps the field unclipped, so
			// any clipping comes from the later decode.
			RunOk({"pan", "loud.wav", "-o", "order3.wav", "--order", "3", "--azimuth", "30", "-q"});
			WriteAudio(Path("bed.wav"), MakeConstant(8, 4800, 0.05f));
		}
	};
}

// The float decode serves as the reference: its samples above full scale give the count and peak
// that the integer runs must report.
TEST_F(SoundFieldProgramLevels, IntegerOutputThatClipsGetsOneLineWithTheCountAndThePeak)
{
	RunOk({"decode", "order3.wav", "-o", "float.wav", "--layout", "stereo", "-q"});
	const FAudio Float = ReadAudio(Path("float.wav"));
	// Strictly above 1.0 in either direction; a sample exactly at full scale is not counted as
	// clipped.
	const long Expected = static_cast<long>(
		std::count_if(Float.Samples.begin(), Float.Samples.end(), [](float Sample) { return std::fabs(Sample) > 1.0f; }));
	// Makes sure the material really clips, or the comparison of counts below would mean little.
	ASSERT_GT(Expected, 1000);

	for (const std::string Bits : {"16", "24"})
	{
		SCOPED_TRACE(Bits);
		const FRunResult Result = Run({"decode", "order3.wav", "-o", "int.wav", "--layout", "stereo", "--bits", Bits, "-q"});
		// Clipping is a warning, not an error, so the run still succeeds.
		EXPECT_EQ(Result.ExitCode, 0);
		EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
		std::smatch Match;
		// The total is 96000 frames times 2 channels. The pattern demands a plus sign because a
		// clipped peak lies above 0 dBFS.
		ASSERT_TRUE(std::regex_search(Result.Err, Match,
			std::regex(R"(soundfield: warning: (\d+) of 192000 samples of 'int\.wav' clipped at full scale \(peak \+([0-9.]+) dBFS\))")))
			<< Result.Err;
		EXPECT_EQ(std::stol(Match[1]), Expected);
		// The peak is printed with one decimal, so it can be off by 0.05 dB; the rest is slack.
		EXPECT_NEAR(std::stod(Match[2]), 20.0 * std::log10(PeakOf(Float)), 0.051);
	}

	// Float output keeps every sample; quiet integer output says nothing.
	EXPECT_TRUE(Run({"decode", "order3.wav", "-o", "float.wav", "--layout", "stereo", "-q"}).Err.empty());
	// −12 dB multiplies by about 0.25, enough to bring this decode below full scale.
	EXPECT_TRUE(Run({"decode", "order3.wav", "-o", "int.wav", "--layout", "stereo", "--bits", "16", "--gain", "-12", "-q"}).Err.empty());
}

// Runs each command without and with --gain and expects every compared sample to be scaled by the
// same factor.
TEST_F(SoundFieldProgramLevels, GainScalesEveryCommandsOutput)
{
	const std::vector<std::vector<std::string>> Commands = {
		{"pan", "loud.wav", "-o", "out.wav", "--order", "2", "--azimuth", "70"},
		{"encode", "bed.wav", "-o", "out.wav", "--order", "1"},
		{"decode", "order3.wav", "-o", "out.wav", "--layout", "5.1"},
		{"rotate", "bed-o1.wav", "-o", "out.wav", "--yaw", "40"},
		{"render", "bed.wav", "-o", "out.wav", "--layout", "stereo"},
	};
	// The rotate case reads this file, so it must exist before the loop starts.
	RunOk({"encode", "bed.wav", "-o", "bed-o1.wav", "--order", "1", "-q"});
	for (std::vector<std::string> Command : Commands)
	{
		SCOPED_TRACE(Command[0]);
		Command.push_back("-q");
		RunOk(Command);
		// Read before the second run, which writes to the same out.wav.
		const FAudio Plain = ReadAudio(Path("out.wav"));
		Command.insert(Command.end(), {"--gain", "-7.5"});
		RunOk(Command);
		const FAudio Quieter = ReadAudio(Path("out.wav"));
		ASSERT_EQ(Quieter.Samples.size(), Plain.Samples.size());
		// Worked out in double and then rounded to float, about 0.4217 for −7.5 dB.
		const float Gain = static_cast<float>(std::pow(10.0, -7.5 / 20.0));
		// The step of 7 shares no factor with the channel counts 9, 4, 6, 4 and 2, so the samples
		// checked fall in every channel.
		for (std::size_t Index = 0; Index < Plain.Samples.size(); Index += 7)
		{
			// Exact equality holds only if the program applies the gain as one single-precision
			// multiplication of the finished sample.
			ASSERT_EQ(Quieter.Samples[Index], Plain.Samples[Index] * Gain) << Index;
		}
	}
}

TEST_F(SoundFieldProgramLevels, NormalizeBringsThePeakToMinusOneDbfs)
{
	const std::vector<std::vector<std::string>> Commands = {
		{"decode", "order3.wav", "-o", "out.wav", "--layout", "stereo"},
		{"decode", "order3.wav", "-o", "out.wav", "--layout", "7.1", "--path", "direct", "--bits", "24"},
		{"pan", "loud.wav", "-o", "out.wav", "--order", "5", "--azimuth", "200"},
		{"render", "bed.wav", "-o", "out.wav", "--layout", "quad", "--bits", "16"},
	};
	for (std::vector<std::string> Command : Commands)
	{
		// Taken before the options are added, so the last word is the layout, bit depth or angle
		// that tells the cases apart.
		SCOPED_TRACE(Command[0] + " " + Command.back());
		Command.insert(Command.end(), {"--normalize", "-q"});
		const FRunResult Result = Run(Command);
		EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
		EXPECT_EQ(Result.Err.find("clipped"), std::string::npos) << Result.Err;
		// Integer output rounds to steps, of 1/32768 ≈ 3e-5 at 16 bits, so it gets a wider
		// tolerance than float.
		const bool bInteger = std::find(Command.begin(), Command.end(), "--bits") != Command.end();
		EXPECT_NEAR(PeakOf(ReadAudio(Path("out.wav"))), MinusOneDbfs, bInteger ? 1e-4 : 1e-6);
	}
	// --normalize and --gain exclude each other. Exit code 2 marks a wrong command line, apart
	// from the 1 of work that failed.
	EXPECT_EQ(Run({"decode", "order3.wav", "-o", "out.wav", "--layout", "stereo", "--normalize", "--gain", "3"}).ExitCode, 2);
}

TEST_F(SoundFieldProgramLevels, QuietLeavesOutTheTableAndTheNotesButNotTheWarnings)
{
	WriteAudio(Path("tone.wav"), MakeSine(4800, 1000.0, 0.5f));
	RunOk({"pan", "tone.wav", "-o", "tone-o1.wav", "--order", "1", "-q"});
	// Replaces the fixture's eight-channel bed.wav for this test.
	WriteAudio(Path("bed.wav"), MakeConstant(6, 4800, 0.5f)); // 5.1: FC and LFE left out, with a note
	const std::vector<std::vector<std::string>> Commands = {
		{"decode", "tone-o1.wav", "-o", "out.wav", "--layout", "5.1"},
		{"encode", "bed.wav", "-o", "out.wav", "--order", "1"},
		{"render", "bed.wav", "-o", "out.wav", "--layout", "stereo"},
	};
	for (std::vector<std::string> Command : Commands)
	{
		SCOPED_TRACE(Command[0]);
		const FRunResult Loud = Run(Command);
		EXPECT_EQ(Loud.ExitCode, 0);
		// Each command must say something on one of the streams when not quiet, or the empty
		// output expected below would prove nothing.
		EXPECT_FALSE(Loud.Out.empty() && Loud.Err.empty());
		Command.push_back("-q");
		const FRunResult Quiet = Run(Command);
		EXPECT_EQ(Quiet.ExitCode, 0);
		EXPECT_EQ(Quiet.Out, "");
		EXPECT_EQ(Quiet.Err, "");
	}
	// A warning stays: integer output clipped.
	const FRunResult Clipped = Run({"decode", "tone-o1.wav", "-o", "out.wav", "--layout", "stereo", "--bits", "16", "--gain", "20", "-q"});
	// A gain of 20 dB is a factor of 10, which drives the 0.5 tone past full scale.
	EXPECT_EQ(Clipped.Out, "");
	EXPECT_NE(Clipped.Err.find("soundfield: warning: "), std::string::npos) << Clipped.Err;
}

TEST_F(SoundFieldProgramLevels, DecodePrintsEachSpeakersLevelWithThePeakAndAskedTheLoudness)
{
	// 96000 samples at 48000 Hz are the 2.0 seconds the table must show.
	WriteAudio(Path("tone.wav"), MakeSine(96000, 1000.0, 0.5f));
	RunOk({"pan", "tone.wav", "-o", "tone-o3.wav", "--order", "3", "--azimuth", "30", "-q"});
	// Without --loudness the table ends at the peak.
	EXPECT_TRUE(std::regex_search(RunOk({"decode", "tone-o3.wav", "-o", "out.wav", "--layout", "stereo"}),
		std::regex(R"(input +seconds +FL +FR +peak\nwhole file +0\.0-2\.0 +-?\d+ +-?\d+ +[-+][0-9.]+\n)")));
	// Kept in a named string because the match results point into it. The gain shows that the
	// table describes the levels as written to the file.
	const std::string Out
		= RunOk({"decode", "tone-o3.wav", "-o", "out.wav", "--layout", "stereo", "--gain", "-12", "--loudness"});
	const FAudio Decoded = ReadAudio(Path("out.wav"));
	std::smatch Match;
	ASSERT_TRUE(std::regex_search(Out, Match, std::regex(R"(input +seconds +FL +FR +peak +LUFS\n)"))) << Out;
	// This second search overwrites Match; its groups are the FL level, FR level, peak and
	// loudness, in that order.
	ASSERT_TRUE(std::regex_search(Out, Match,
		std::regex(R"(whole file +0\.0-2\.0 +(-?\d+) +(-?\d+) +([-+][0-9.]+) +(-?[0-9.]+)\n)")))
		<< Out;
	// Speaker levels are printed as whole decibels, hence half a decibel of tolerance, while the
	// peak below has one decimal.
	EXPECT_NEAR(std::stod(Match[1]), 20.0 * std::log10(Decoded.Rms(0)), 0.51);
	EXPECT_NEAR(std::stod(Match[2]), 20.0 * std::log10(Decoded.Rms(1)), 0.51);
	EXPECT_NEAR(std::stod(Match[3]), 20.0 * std::log10(PeakOf(Decoded)), 0.051);
	// Steady 1 kHz sines on the front pair (weight 1 each): by BS.1770 the loudness is
	// −0.691 + 10·log10 of the summed K-weighted mean squares, and at 1 kHz the K filter's
	// gain (+0.69 dB) balances the −0.691: 10·log10(r₀² + r₁²).
	const double Power = Decoded.Rms(0) * Decoded.Rms(0) + Decoded.Rms(1) * Decoded.Rms(1);
	EXPECT_NEAR(std::stod(Match[4]), 10.0 * std::log10(Power), 0.1);
}

// Feeds FLoudnessMeter directly, without running the program, so each weight can be checked for
// one speaker alone.
TEST(SoundFieldLoudness, SideSpeakersWeighOneAndAHalfDecibelsMoreAndTheLowFrequencyNothing)
{
	// A steady 1 kHz sine of amplitude A in one speaker: BS.1770 gives −0.691 + 10·log10(G·K·A²/2)
	// with the K filter's +0.69 dB at 1 kHz, so 10·log10(A²/2) for G = 1 and 1.5 dB more for
	// G = 1.41 (60° to 120° from ahead, below 30° up).
	struct FCase
	{
		FSpeakerPositionInfo Speaker;
		double ExpectedOverFront; // dB, or NaN for no loudness
	};
	// Azimuths are clockwise, so 250 is 110° to the left and gets the side weight, while 210 is
	// 150° away and does not. The speaker at 300 is 60° to the side but 45° up, so it weighs 1.
	// Channel 3 stands where the centre does; its number makes it the LFE.
	const FCase Cases[] = {
		{{0, 330.0f, 0.0f, 1.0f}, 0.0},
		{{9, 250.0f, 0.0f, 1.0f}, 1.5},
		{{10, 110.0f, 10.0f, 1.0f}, 1.5},
		{{4, 210.0f, 0.0f, 1.0f}, 0.0},
		{{12, 300.0f, 45.0f, 1.0f}, 0.0},
		{{3, 0.0f, 0.0f, 1.0f}, std::nan("")},
	};
	constexpr float Amplitude = 0.25f;
	const FAudio Tone = MakeSine(96000, 1000.0, Amplitude);
	// For an amplitude of 0.25 this is 10·log10(0.03125) ≈ −15.05, so a side speaker is expected
	// near −13.55.
	const double Front = 10.0 * std::log10(Amplitude * Amplitude / 2.0);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Speaker.Channel);
		// The tone in this speaker, silence in a front-centre one beside it.
		TArray<FSpeakerPositionInfo> Speakers;
		// The order of the speakers is the order of the samples within each frame below: the tone
		// first, then silence.
		Speakers.Add(Case.Speaker);
		Speakers.Add(FSpeakerPositionInfo{2, 0.0f, 0.0f, 1.0f});
		std::vector<float> Frames;
		for (const float Sample : Tone.Samples)
		{
			Frames.insert(Frames.end(), {Sample, 0.0f});
		}
		FLoudnessMeter Meter(Speakers, 48000);
		// The count is in frames. Tone is mono, so its frame count equals that of the two-channel
		// Frames.
		Meter.AddFrames(Frames.data(), Tone.NumFrames());
		// NaN equals nothing, itself included, so it has to be tested for with isnan.
		if (std::isnan(Case.ExpectedOverFront))
		{
			// With the LFE left out and the centre silent nothing remains to measure, and the
			// meter reports minus infinity.
			EXPECT_EQ(Meter.GetIntegratedLoudness(), -std::numeric_limits<double>::infinity());
		}
		else
		{
			EXPECT_NEAR(Meter.GetIntegratedLoudness(), Front + Case.ExpectedOverFront, 0.05);
		}
	}
}

TEST_F(SoundFieldProgramLevels, MoreSpeakersThanTheLoudnessMeterTakesDecodeWithEveryDecoderAndATableWithoutLoudness)
{
	// Rings of an IEM-style JSON layout, as large as the 84 speakers of IEM's test2.json.
	const auto WriteRings = [&](const std::string& Name, const std::vector<std::pair<double, int>>& Rings) {
		std::vector<FCounterClockwiseDegrees> Directions;
		for (const auto& [Elevation, Count] : Rings)
		{
			for (int Index = 0; Index < Count; ++Index)
			{
				// Spreads the ring evenly from −180: with 24 speakers the step is 15° and index 12
				// stands at 0, straight ahead.
				Directions.push_back({static_cast<float>(-180.0 + 360.0 * Index / Count), static_cast<float>(Elevation)});
			}
		}
		// Closed when the lambda returns, so the layout is complete before a command reads it.
		std::ofstream File(Path(Name));
		File << "{\"LoudspeakerLayout\": {\"Loudspeakers\": [";
		for (std::size_t Index = 0; Index < Directions.size(); ++Index)
		{
			// Channels are numbered in the order of Directions, so the returned element i is
			// output channel i.
			File << (Index > 0 ? ", " : "") << "{\"Azimuth\": " << Directions[Index].Azimuth << ", \"Elevation\": "
				 << Directions[Index].Elevation << ", \"Channel\": " << Index + 1 << "}";
		}
		File << "]}}";
		return Directions;
	};
	const std::vector<FCounterClockwiseDegrees> Rings = WriteRings("84.json", {{0, 24}, {30, 24}, {60, 16}, {-30, 12}, {80, 6}, {90, 1}, {-90, 1}});
	ASSERT_EQ(Rings.size(), 84u);
	// The rings add up to 24 + 16 + 12 + 8 + 3 + 1 = 64, exactly the meter's limit, so this layout
	// tests the largest size still measured.
	ASSERT_EQ(WriteRings("64.json", {{0, 24}, {30, 16}, {60, 12}, {-30, 8}, {80, 3}, {90, 1}}).size(),
		static_cast<std::size_t>(FLoudnessMeter::MaxChannels));
	WriteAudio(Path("long.wav"), MakeSine(48000, 1000.0, 0.25f));
	RunOk({"pan", "long.wav", "-o", "ahead.wav", "--order", "3", "-q"});
	for (const std::vector<std::string>& Decoder :
		{std::vector<std::string>{}, {"--decoder", "sampling"}, {"--decoder", "allrad"}, {"--decoder", "epad"}})
	{
		SCOPED_TRACE(Decoder.empty() ? "direct" : Decoder[1]);
		std::vector<std::string> Arguments{"decode", "ahead.wav", "-o", "out.wav", "--layout", "84.json", "--loudness"};
		Arguments.insert(Arguments.end(), Decoder.begin(), Decoder.end());
		const FRunResult Result = Run(Arguments);
		ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
		// Asking for a loudness that cannot be measured gives a note and a normal decode, not a
		// failure.
		EXPECT_EQ(Result.Err, "soundfield: the table leaves out the loudness of layout '84.json': libebur128 measures at "
			"most 64 channels, and it has 84\n");
		// The heading ends right after "peak", so the LUFS column is left out altogether and not
		// filled with blanks.
		EXPECT_NE(Result.Out.find("  #84   peak\nwhole file "), std::string::npos) << Result.Out;
		const FAudio Out = ReadAudio(Path("out.wav"));
		ASSERT_EQ(Out.NumChannels, 84);
		// The loudest speaker stands at most 30° from the source ahead.
		const FCounterClockwiseDegrees Loudest = Rings[static_cast<std::size_t>(Out.LoudestChannel())];
		const double Radians = std::numbers::pi / 180.0;
		// The left side is the cosine of the angle between the speaker and straight ahead. A
		// speaker at azimuth 0 and 30° up gives 0.866, just above cos 30.5° ≈ 0.862; the extra
		// half degree keeps rounding from deciding.
		EXPECT_GT(std::cos(Loudest.Elevation * Radians) * std::cos(Loudest.Azimuth * Radians), std::cos(30.5 * Radians))
			<< Out.LoudestChannel();
	}
	// 64 speakers are measured.
	const std::string Measured = RunOk({"decode", "ahead.wav", "-o", "out.wav", "--layout", "64.json", "--loudness"});
	EXPECT_NE(Measured.find("  #64   peak   LUFS\n"), std::string::npos) << Measured;
}
