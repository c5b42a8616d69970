// The headphone commands: binaural of ambisonics files and render --layout binaural of beds.
#include "ProgramTestSupport.h"

#include <algorithm>
#include <cmath>
#include <fstream>

using namespace ProgramTest;

namespace
{
	// Runs the soundfield program on generated WAV files and judges the two-channel results by
	// level, length and sample values rather than against stored recordings. Noise() puts sound in
	// a single channel, so the direction it should come from is known, and LeftOverRight() turns
	// the output into one signed number: positive for the left ear, negative for the right. The
	// later tests compare a render with --tail against a silence-padded reference, and check error
	// messages and what reaches standard output. Each test writes its inputs through Path() first
	// and then passes the program the bare names.
	class SoundFieldProgramBinaural : public FProgramTest
	{
	};

	// Noise bursts, so that the ears differ at the high frequencies too.
	FAudio Noise(int NumChannels, int Channel, int NumFrames)
	{
		// The other channels stay silent, so whatever is heard comes from the one channel filled
		// below.
		FAudio Audio = MakeConstant(NumChannels, NumFrames, 0.0f);
		unsigned State = 12345u;
		for (int Frame = 0; Frame < NumFrames; ++Frame)
		{
			// Unsigned overflow wraps by definition and the seed is fixed, so equal arguments give
			// identical samples. The tail test relies on this when it builds its padded inputs.
			State = State * 1664525u + 1013904223u;
			// The shift leaves 24 bits, which a float holds exactly. Dividing by 2^23 gives 0 to
			// just under 2, so samples lie from -0.3 to 0.3: a shifted value of 12582912 gives
			// 1.5, then 0.5, then 0.15.
			Audio.Samples[static_cast<std::size_t>(Frame * NumChannels + Channel)] = 0.3f * (static_cast<float>(State >> 8) / 8388608.0f - 1.0f);
		}
		return Audio;
	}

	// Left minus right level in dB.
	double LeftOverRight(const FAudio& Stereo)
	{
		double Ears[2] = {0.0, 0.0};
		for (std::size_t Sample = 0; Sample < Stereo.Samples.size(); ++Sample)
		{
			// Samples are interleaved, so even indices are left and odd ones right; this holds for
			// two-channel audio only.
			Ears[Sample % 2] += static_cast<double>(Stereo.Samples[Sample]) * Stereo.Samples[Sample];
		}
		// The sums are energies, hence 10 and not 20: twice the amplitude is four times the
		// energy, about 6 dB.
		return 10.0 * std::log10(Ears[0] / Ears[1]);
	}
}

TEST_F(SoundFieldProgramBinaural, ASourceOnTheLeftIsLouderInTheLeftEarUntilTheListenerTurnsRound)
{
	WriteAudio(Path("voice.wav"), Noise(1, 0, 9000));
	RunOk({"pan", "voice.wav", "-o", "left-o3.wav", "--order", "3", "--azimuth", "270"});
	RunOk({"binaural", "left-o3.wav", "-o", "ears.wav"});
	RunOk({"binaural", "left-o3.wav", "-o", "ears-o1.wav", "--order", "1", "--design", "ls"});
	// Turning the listener by 180 degrees puts the same source at the right ear, so the sign of
	// the level difference must flip.
	RunOk({"binaural", "left-o3.wav", "-o", "turned.wav", "--yaw", "180"});
	const FAudio Ears = ReadAudio(Path("ears.wav"));
	EXPECT_EQ(Ears.NumChannels, 2);
	EXPECT_EQ(Ears.NumFrames(), 9000);
	EXPECT_GT(LeftOverRight(Ears), 6.0);
	EXPECT_GT(LeftOverRight(ReadAudio(Path("ears-o1.wav"))), 3.0);
	EXPECT_LT(LeftOverRight(ReadAudio(Path("turned.wav"))), -6.0);
}

TEST_F(SoundFieldProgramBinaural, RenderTakesABedToHeadphones)
{
	WriteAudio(Path("bed.wav"), Noise(6, 5, 7000)); // 5.1, the back right channel only
	RunOk({"render", "bed.wav", "-o", "ears.wav", "--order", "2", "--layout", "binaural"});
	const FAudio Ears = ReadAudio(Path("ears.wav"));
	EXPECT_EQ(Ears.NumChannels, 2);
	EXPECT_EQ(Ears.NumFrames(), 7000);
	EXPECT_LT(LeftOverRight(Ears), -6.0);
}

// --tail runs on exactly until the filters have rung out: the same input followed by silence,
// rendered without it, gives the tail's frames and after them only the transforms' rounding.
TEST_F(SoundFieldProgramBinaural, TheTailRunsOnUntilTheFiltersRingOut)
{
	constexpr int NumFrames = 3000;
	constexpr int Padding = 6000;
	WriteAudio(Path("field.wav"), Noise(9, 4, NumFrames));
	FAudio Padded = Noise(9, 4, NumFrames);
	// Appending at the end of interleaved data adds whole frames: 9 * 6000 zeros are 6000 silent
	// frames, after a start identical to field.wav.
	Padded.Samples.resize(Padded.Samples.size() + 9 * Padding, 0.0f);
	WriteAudio(Path("field-padded.wav"), Padded);
	WriteAudio(Path("bed.wav"), Noise(6, 4, NumFrames)); // 5.1, the back left channel only
	FAudio PaddedBed = Noise(6, 4, NumFrames);
	PaddedBed.Samples.resize(PaddedBed.Samples.size() + 6 * Padding, 0.0f);
	WriteAudio(Path("bed-padded.wav"), PaddedBed);
	const struct
	{
		const char* Input;
		const char* PaddedInput;
		std::vector<std::string> Command;
	} Cases[] = {
		{"field.wav", "field-padded.wav", {"binaural"}},
		{"bed.wav", "bed-padded.wav", {"render", "--order", "2", "--layout", "binaural"}},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Command[0]);
		const auto Run = [&](const std::string& Input, const std::string& Output, bool bTail) {
			std::vector<std::string> Arguments = Case.Command;
			// The file arguments go straight after the command name, before its options: render
			// bed.wav -o plain.wav --order 2 and so on.
			Arguments.insert(Arguments.begin() + 1, {Input, "-o", Output});
			if (bTail)
			{
				Arguments.push_back("--tail");
			}
			RunOk(Arguments);
			return ReadAudio(Path(Output));
		};
		const FAudio Plain = Run(Case.Input, "plain.wav", false);
		const FAudio Tail = Run(Case.Input, "tail.wav", true);
		const FAudio Reference = Run(Case.PaddedInput, "reference.wav", false);
		EXPECT_EQ(Plain.NumFrames(), NumFrames);
		ASSERT_GT(Tail.NumFrames(), NumFrames);
		// The padded input has 9000 frames. The tail must end before that, both for the loop below
		// to index the reference and for some frames to remain for the last check.
		ASSERT_LT(Tail.NumFrames(), NumFrames + Padding);
		float Peak = 0.0f;
		for (std::size_t Sample = 0; Sample < Tail.Samples.size(); ++Sample)
		{
			Peak = std::max(Peak, std::fabs(Tail.Samples[Sample]));
			ASSERT_NEAR(Tail.Samples[Sample], Reference.Samples[Sample], 1e-6f) << "sample " << Sample;
			if (Sample < Plain.Samples.size())
			{
				// Exact equality, unlike the tolerance above: --tail may add frames but not alter
				// the ones rendered without it.
				ASSERT_EQ(Tail.Samples[Sample], Plain.Samples[Sample]) << "sample " << Sample;
			}
		}
		float TailPeak = 0.0f;
		for (std::size_t Sample = Plain.Samples.size(); Sample < Tail.Samples.size(); ++Sample)
		{
			TailPeak = std::max(TailPeak, std::fabs(Tail.Samples[Sample]));
		}
		// The threshold is 80 dB below the peak, so a tail of mere silence or rounding noise
		// fails.
		EXPECT_GT(TailPeak, 1e-4f * Peak); // the filters really ring on past the input
		// A tail cut off too early would leave audible ringing in these remaining reference
		// frames.
		float Beyond = 0.0f;
		for (std::size_t Sample = Tail.Samples.size(); Sample < Reference.Samples.size(); ++Sample)
		{
			Beyond = std::max(Beyond, std::fabs(Reference.Samples[Sample]));
		}
		EXPECT_LT(Beyond, 1e-6f * Peak); // the transforms' rounding, 120 dB down
	}
}

TEST_F(SoundFieldProgramBinaural, BadInputsGetOneLineAndNoFile)
{
	WriteAudio(Path("stereo.wav"), Noise(2, 0, 500));
	WriteAudio(Path("o1.wav"), Noise(4, 0, 500));
	// The temporary stream closes at the end of the statement, so the text is on disk before the
	// program runs.
	std::ofstream(Path("bad.sofa")) << "not a SOFA file";
	// A FIFO with no writer would block whoever opens it.
	ASSERT_EQ(mkfifo(Path("fifo.sofa").c_str(), 0600), 0);
	const struct
	{
		std::vector<std::string> Arguments;
		const char* Message;
	} Cases[] = {
		{{"binaural", "stereo.wav", "-o", "out.wav"}, "which is no ambisonic order from 1 to 5"},
		{{"binaural", "o1.wav", "-o", "out.wav", "--order", "2"}, "is of order 1, below --order 2"},
		{{"binaural", "o1.wav", "-o", "out.wav", "--sofa", "missing.sofa"}, "SOFA file missing.sofa cannot be opened"},
		{{"binaural", "o1.wav", "-o", "out.wav", "--sofa", "bad.sofa"}, "SOFA file bad.sofa is not a valid SOFA"},
		{{"binaural", "o1.wav", "-o", "out.wav", "--sofa", "fifo.sofa"}, "SOFA file fifo.sofa is not a regular file"},
		{{"binaural-quality", "--sofa", "fifo.sofa", "--table", "out.wav"}, "SOFA file fifo.sofa is not a regular file"},
	};
	for (const auto& Case : Cases)
	{
		const FRunResult Result = Run(Case.Arguments);
		EXPECT_EQ(Result.ExitCode, 1) << Case.Message;
		EXPECT_NE(Result.Err.find(Case.Message), std::string::npos) << Result.Err;
		EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
		// Every case names out.wav as its output, so this one check serves them all; a file left
		// by one case would also fail those after it.
		EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
	}
}

TEST_F(SoundFieldProgramBinaural, TheQualityTableAloneGoesToStandardOutput)
{
	// The peer library says which virtual speakers it takes on standard output; the program
	// keeps that off its own.
	const FRunResult Result = Run({"binaural-quality", "--stride", "300"});
	ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
	// Searching backwards from position 0 can match only at the very start, so anything printed
	// before the table fails here.
	EXPECT_EQ(Result.Out.rfind("Errors against direct convolution with the measured HRIRs of ", 0), 0u) << Result.Out;
	EXPECT_NE(Result.Out.find("| libspatialaudio | 3 |"), std::string::npos) << Result.Out;
	EXPECT_EQ(Result.Out.find("Getting"), std::string::npos) << Result.Out;
	EXPECT_EQ(Result.Err, "");
}
