// Decoders for real rooms through the program: two bands (--dual-band, --crossover), an AmbDec
// preset's own matrices (--decoder FILE.ambdec), speakers at unequal distances (--distances,
// layout files) and near-field compensation (--near-field).
#include "AmbisonicsFormat.h"
#include "ProgramTestSupport.h"

#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <sstream>

using namespace ProgramTest;

namespace
{
	// One band, SN3D gains for W, Y and X, order gains 1 and 2; speakers at 1.5, 2.5, 2.5 m.
	const char* const SingleBandPreset = R"(/version 3
/dec/chan_mask b
/dec/freq_bands 1
/dec/speakers 3
/dec/coeff_scale sn3d
/opt/delay_comp %s
/opt/level_comp %s
/speakers/{
add_spkr L 1.5 60 0
add_spkr R 2.5 -60 0
add_spkr B 2.5 180 0
/}
/matrix/{
order_gain 1.0 2.0
add_row 0.3 0.25 0.1
add_row 0.3 -0.25 0.1
add_row 0.3 0.0 -0.2
/}
)";

	// Gains of the preset for ACN channels 0 to 3.
	constexpr double PresetGains[3][4] = {{0.3, 0.5, 0.0, 0.2}, {0.3, -0.5, 0.0, 0.2}, {0.3, 0.0, 0.0, -0.4}};

	// Writes the inputs of the tests below. There is no SetUp here, so a test must write its files
	// before it runs the program. The expected values come from a matrix applied in double, a
	// decode with one weighting, a decode with equal distances, or a closed form.
	class SoundFieldProgramRoomDecoder : public FProgramTest
	{
	protected:
		void WritePreset(const std::string& Name, bool bCompensate)
		{
			char Text[1024];
			// The template's two %s are the delay and the level setting, switched together here.
			// As it is a format string, a percent sign added to it would need doubling, and text
			// beyond 1023 characters would be cut off.
			std::snprintf(Text, sizeof(Text), SingleBandPreset, bCompensate ? "on" : "off", bCompensate ? "on" : "off");
			std::ofstream(Path(Name)) << Text;
		}

		FAudio WriteRandomField(const std::string& Name, int Order, int NumFrames)
		{
			FAudio Field{SoundFieldRendering::NumChannelsOfOrder(Order), 48000, 0, {}, {}};
			unsigned State = 23;
			for (int Index = 0; Index < Field.NumChannels * NumFrames; ++Index)
			{
				// Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same field
				// at each run. Bits 9 to 24 are used, as the low bits of such a generator repeat
				// quickly; 0 becomes -0.5 and 65535 becomes just under 0.5.
				State = State * 1103515245u + 12345u;
				Field.Samples.push_back(static_cast<float>((State >> 9) & 0xFFFF) / 65536.0f - 0.5f);
			}
			WriteAudio(Path(Name), Field);
			return Field;
		}

		// An impulse in W at frame 100 of 600, order 1.
		void WriteImpulse(const std::string& Name)
		{
			FAudio Field{4, 48000, 0, std::vector<float>(4 * 600, 0.0f), {}};
			// Samples are interleaved, so frame 100 of channel 0 is at index 400. The 600 frames
			// leave room for the 140 frames of delay expected below.
			Field.Samples[4 * 100] = 1.0f;
			WriteAudio(Path(Name), Field);
		}
	};

	// The preset's matrix (higher channels of the input left out), applied in double, within 1e-6.
	TEST_F(SoundFieldProgramRoomDecoder, APresetDecodesAsItsMatrixAppliedInDouble)
	{
		WritePreset("room.ambdec", false);
		const FAudio Field = WriteRandomField("field.wav", 2, 700);
		// With blocks of 256, the 700 frames end in a short block of 188, so the seams between
		// blocks and the partial last one are compared too.
		RunOk({"decode", "field.wav", "-o", "out.wav", "--decoder", "room.ambdec", "--block", "256"});
		const FAudio Decoded = ReadAudio(Path("out.wav"));
		ASSERT_EQ(Decoded.NumChannels, 3);
		ASSERT_EQ(Decoded.NumFrames(), 700);
		for (long Frame = 0; Frame < 700; ++Frame)
		{
			for (int Speaker = 0; Speaker < 3; ++Speaker)
			{
				double Sum = 0.0;
				for (int Channel = 0; Channel < 4; ++Channel)
				{
					// For the first speaker this is 0.3 W + 0.5 Y + 0.2 X: the row's 0.25 and 0.1
					// are multiplied by the order gain 2. The five channels of order 2 must have
					// no effect.
					Sum += PresetGains[Speaker][Channel] * Field.At(Frame, Channel);
				}
				ASSERT_NEAR(Decoded.At(Frame, Speaker), Sum, 1e-6) << "frame " << Frame << " speaker " << Speaker;
			}
		}
	}

	// Far below the crossover the two bands sound as the basic decoder, far above as max-rE.
	TEST_F(SoundFieldProgramRoomDecoder, TwoBandsSoundAsTheirOwnDecodersFarFromTheCrossover)
	{
		struct FCase
		{
			double Hertz;
			const char* Weighting;
		};
		for (const FCase& Case : {FCase{25.0, "basic"}, FCase{15000.0, "max-re"}})
		{
			// One second of sine, compared over its second half, when the filters' start-up has
			// died away. At 25 Hz that half holds 25 half cycles, a whole number, so the RMS does
			// not depend on the phase.
			WriteAudio(Path("sine.wav"), MakeSine(48000, Case.Hertz, 0.5f));
			RunOk({"pan", "sine.wav", "-o", "field.wav", "--order", "3", "--azimuth", "40", "--elevation", "10"});
			RunOk({"decode", "field.wav", "-o", "dual.wav", "--layout", "7.1.4", "--decoder", "allrad", "--dual-band"});
			RunOk({"decode", "field.wav", "-o", "one.wav", "--layout", "7.1.4", "--decoder", "allrad", "--weighting",
				Case.Weighting});
			const FAudio Dual = ReadAudio(Path("dual.wav"));
			const FAudio One = ReadAudio(Path("one.wav"));
			const double Loudest = One.Rms(One.LoudestChannel(24000, 24000), 24000, 24000);
			int NumCompared = 0;
			for (int Speaker = 0; Speaker < 12; ++Speaker)
			{
				const double Expected = One.Rms(Speaker, 24000, 24000);
				// Speakers 20 dB or more below the loudest are left out: with so little signal, a
				// tiny difference would show as a large one in dB.
				if (Expected > 0.1 * Loudest)
				{
					EXPECT_NEAR(20.0 * std::log10(Dual.Rms(Speaker, 24000, 24000) / Expected), 0.0, 0.1)
						<< Case.Hertz << " Hz, speaker " << Speaker;
					++NumCompared;
				}
			}
			EXPECT_GE(NumCompared, 3) << Case.Hertz << " Hz";
		}
	}

	// Nearer speakers delayed to the sample and lowered by the distance ratio: by --distances on
	// a named layout, by a layout file's distances, by a preset that asks for it; not by a preset
	// that does not.
	TEST_F(SoundFieldProgramRoomDecoder, NearerSpeakersAreDelayedAndLowered)
	{
		WriteImpulse("impulse.wav");
		WritePreset("compensated.ambdec", true);
		WritePreset("plain.ambdec", false);
		struct FCase
		{
			const char* What;
			std::vector<std::string> Arguments;
			std::string Distances; // --distances, or none
			std::vector<int> Delays; // frames, per speaker
			std::vector<double> Gains;
		};
		// 1 m is 139.94 frames at 48 kHz.
		const FCase Cases[] = {
			{"stereo at 2 and 3 m", {"--layout", "stereo"}, "2,3", {140, 0}, {2.0 / 3.0, 1.0}},
			{"a layout file's distances", {"--layout", "plain.ambdec"}, "", {140, 0, 0}, {0.6, 1.0, 1.0}},
			{"a preset asking for both", {"--decoder", "compensated.ambdec"}, "", {140, 0, 0}, {0.6, 1.0, 1.0}},
			{"a preset asking for neither", {"--decoder", "plain.ambdec"}, "", {0, 0, 0}, {1.0, 1.0, 1.0}},
		};
		// The same plain.ambdec is aligned when given as --layout, where its distances count, and
		// left alone when given as --decoder, where its own off settings hold. A gain is the
		// speaker's distance over the largest: 1.5 / 2.5 = 0.6, and the 1 m between them is 140
		// frames of delay.
		for (const FCase& Case : Cases)
		{
			std::vector<std::string> Plain = {"decode", "impulse.wav", "-o", "plain.wav", "--block", "64"};
			Plain.insert(Plain.end(), Case.Arguments.begin(), Case.Arguments.end());
			std::vector<std::string> Level = Plain;
			Level[3] = "aligned.wav";
			if (!Case.Distances.empty())
			{
				Level.insert(Level.end(), {"--distances", Case.Distances});
			}
			RunOk(Level);
			// The same decode with every speaker at one distance.
			Plain.insert(Plain.end(), {"--distances", std::string(Case.Delays.size() == 2 ? "1,1" : "1,1,1")});
			// Equal distances leave nothing to delay or lower, even for a file that has distances
			// of its own.
			RunOk(Plain);
			const FAudio Aligned = ReadAudio(Path("aligned.wav"));
			const FAudio Reference = ReadAudio(Path("plain.wav"));
			for (int Speaker = 0; Speaker < Aligned.NumChannels; ++Speaker)
			{
				const int Delay = Case.Delays[static_cast<size_t>(Speaker)];
				// A silent speaker in the reference would make the expected value 0 in all frames,
				// and the comparison would prove nothing.
				ASSERT_NE(Reference.At(100, Speaker), 0.0f) << Case.What;
				for (long Frame = 0; Frame < Aligned.NumFrames(); ++Frame)
				{
					// With a delay of 140 the impulse moves from frame 100 to frame 240, two
					// 64-frame blocks later. A delay of whole frames leaves the other samples at
					// zero, which interpolation would not.
					const float Expected = Frame == 100 + Delay
						? static_cast<float>(Case.Gains[static_cast<size_t>(Speaker)] * Reference.At(100, Speaker))
						: 0.0f;
					ASSERT_NEAR(Aligned.At(Frame, Speaker), Expected, 1e-6) << Case.What << ", speaker " << Speaker << " frame " << Frame;
				}
			}
		}
		const FRunResult Miscounted = Run({"decode", "impulse.wav", "-o", "x.wav", "--layout", "stereo", "--distances", "1,2,3"});
		EXPECT_EQ(Miscounted.ExitCode, 1);
		EXPECT_NE(Miscounted.Err.find("--distances gives 3 distances; layout stereo has 2 speakers"), std::string::npos)
			<< Miscounted.Err;
	}

	// |1 / F_l(ωR/c)|, F_l(x) = Σ_{n=0..l} (l+n)! / ((l−n)! n!) (−j/2x)^n (Daniel 2003).
	double NearFieldCompensationDb(int Degree, double Hertz, double Radius)
	{
		// Hertz and Radius must be above zero, since X is divided by below. At 20 Hz and 2 m, X is
		// 0.733, and degree 1 gives |1 - j/X| = 1.69, a compensation of about -4.6 dB.
		const double X = 2.0 * std::numbers::pi * Hertz * Radius / 343.0;
		std::complex<double> Sum = 0.0;
		for (int N = 0; N <= Degree; ++N)
		{
			double Coefficient = 1.0;
			// This product is (l+n)! / (l-n)! without computing either factorial; the next loop
			// divides by n!. Degree 2 gives 1, then 2 x 3 = 6, then 1 x 2 x 3 x 4 / 2 = 12. For N
			// = 0 both loops are empty.
			for (int K = Degree - N + 1; K <= Degree + N; ++K)
			{
				Coefficient *= K;
			}
			for (int K = 2; K <= N; ++K)
			{
				Coefficient /= K;
			}
			Sum += Coefficient * std::pow(std::complex<double>(0.0, -1.0 / (2.0 * X)), N);
		}
		return -20.0 * std::log10(std::abs(Sum));
	}

	// A preset whose speaker k takes channel k² alone (degree k), all at 2 m: each output is
	// that degree through the compensation, within 0.1 dB of the closed form at 20 Hz to 20 kHz.
	TEST_F(SoundFieldProgramRoomDecoder, NearFieldCompensationFollowsItsClosedFormAtEveryDegree)
	{
		std::ostringstream Preset;
		Preset << "/dec/chan_mask 2010213\n/dec/freq_bands 1\n/dec/speakers 6\n/dec/coeff_scale sn3d\n/speakers/{\n";
		for (int Speaker = 0; Speaker < 6; ++Speaker)
		{
			Preset << "add_spkr S" << Speaker << " 2.0 " << 60 * Speaker << " 0\n";
		}
		Preset << "/}\n/matrix/{\norder_gain 1 1 1 1 1 1\n";
		for (int Speaker = 0; Speaker < 6; ++Speaker)
		{
			Preset << "add_row";
			for (int Column = 0; Column < 6; ++Column)
			{
				// The diagonal routes column k to speaker k, which lets the output index below
				// stand for the degree.
				Preset << (Column == Speaker ? " 1" : " 0");
			}
			Preset << "\n";
		}
		Preset << "/}\n";
		std::ofstream(Path("degrees.ambdec")) << Preset.str();
		for (const double Hertz : {20.0, 100.0, 1000.0, 10000.0, 20000.0})
		{
			const FAudio Sine = MakeSine(48000, Hertz, 0.5f);
			FAudio Field{36, 48000, 0, std::vector<float>(36 * 48000, 0.0f), {}};
			for (long Frame = 0; Frame < 48000; ++Frame)
			{
				for (int Degree = 0; Degree <= SoundFieldRendering::MaxAmbisonicOrder; ++Degree)
				{
					// Channels 0, 1, 4, 9, 16 and 25 get the sine, the first of each degree in ACN
					// order. Order 5 has 36 channels, so the last index stays inside the frame.
					Field.Samples[static_cast<size_t>(Frame * 36 + Degree * Degree)] = Sine.At(Frame, 0);
				}
			}
			WriteAudio(Path("degrees.wav"), Field);
			RunOk({"decode", "degrees.wav", "-o", "compensated.wav", "--decoder", "degrees.ambdec", "--near-field"});
			RunOk({"decode", "degrees.wav", "-o", "plain.wav", "--decoder", "degrees.ambdec"});
			const FAudio Compensated = ReadAudio(Path("compensated.wav"));
			const FAudio Plain = ReadAudio(Path("plain.wav"));
			for (int Degree = 0; Degree <= SoundFieldRendering::MaxAmbisonicOrder; ++Degree)
			{
				// Dividing by the uncompensated decode cancels the decoder's own gain and the
				// sine's level, leaving the compensation. The second half is used, after the
				// filters' start-up.
				const double Measured = 20.0 * std::log10(Compensated.Rms(Degree, 24000, 24000) / Plain.Rms(Degree, 24000, 24000));
				EXPECT_NEAR(Measured, Degree == 0 ? 0.0 : NearFieldCompensationDb(Degree, Hertz, 2.0), 0.1)
					<< "degree " << Degree << " at " << Hertz << " Hz";
			}
		}
	}

	TEST_F(SoundFieldProgramRoomDecoder, CompareDecodersShowsDualBandAndPresetRows)
	{
		const std::string Table = RunOk({"compare-decoders", "--layout", "7.1.4", "--order", "3"});
		EXPECT_NE(Table.find("| allrad | dual band: basic < 400 Hz < max-re | 0.8"), std::string::npos) << Table;
		WritePreset("room.ambdec", false);
		const std::string Preset = RunOk({"compare-decoders", "--layout", "room.ambdec", "--order", "1"});
		EXPECT_NE(Preset.find("| preset | its one band |"), std::string::npos) << Preset;
		const std::string Installed = "/usr/share/ambdec/presets/itu5.1-ord2-optim.ambdec";
		// A two-band preset is listed three times: each band alone and both together. It is read
		// from where AmbDec's presets are installed, so the test needs that file in place.
		const std::string Two = RunOk({"compare-decoders", "--layout", Installed, "--order", "2"});
		for (const char* Row : {"| preset | its low band, < 600 Hz |", "| preset | its high band, > 600 Hz |", "| preset | its dual band |"})
		{
			EXPECT_NE(Two.find(Row), std::string::npos) << Row << "\n" << Two;
		}
	}

	TEST_F(SoundFieldProgramRoomDecoder, PlotDrawsBothBands)
	{
		RunOk({"plot", "--layout", "7.1", "--order", "3", "--decoder", "allrad", "--dual-band", "-o", "dual.svg"});
		EXPECT_NE(ReadBytes(Path("dual.svg")).find("<svg"), std::string::npos);
		// The same command without --dual-band, so the difference in size comes from the second
		// band.
		RunOk({"plot", "--layout", "7.1", "--order", "3", "--decoder", "allrad", "-o", "one.svg"});
		// The low band's curves and their legend make the picture larger.
		EXPECT_GT(ReadBytes(Path("dual.svg")).size(), ReadBytes(Path("one.svg")).size() + 1000);
	}

	TEST_F(SoundFieldProgramRoomDecoder, WhatCannotBeHonouredIsRefusedInOneLine)
	{
		WriteRandomField("field.wav", 1, 64);
		WriteRandomField("order0.wav", 0, 64);
		WritePreset("room.ambdec", false);
		// Mask b asks for three channels, while the row, the tenth line of this file, has two
		// gains. The message must name that line.
		std::ofstream(Path("bad.ambdec")) << "/dec/chan_mask b\n/dec/freq_bands 1\n/dec/speakers 1\n/dec/coeff_scale sn3d\n"
											 "/speakers/{\nadd_spkr A 1 0 0\n/}\n/matrix/{\norder_gain 1 1\nadd_row 1 0\n/}\n";
		struct FCase
		{
			const char* What;
			std::vector<std::string> Arguments;
			const char* Expected;
		};
		const FCase Cases[] = {
			{"a crossover and one band", {"--layout", "7.1", "--decoder", "allrad", "--crossover", "300"}, "--crossover splits two bands"},
			{"a short row", {"--decoder", "bad.ambdec"}, "decoder file 'bad.ambdec' line 10: the row has 2 gains; the channels ask for 3"},
			{"the preset on another layout", {"--layout", "stereo", "--decoder", "room.ambdec"}, "has 3 speakers; layout stereo has 2"},
			{"two bands on the virtual path", {"--layout", "7.1", "--dual-band", "--path", "virtual-7.1"}, "direct path"},
			{"no layout", {}, "decode needs --layout"},
		};
		for (const FCase& Case : Cases)
		{
			std::vector<std::string> Arguments = {"decode", "field.wav", "-o", "out.wav"};
			Arguments.insert(Arguments.end(), Case.Arguments.begin(), Case.Arguments.end());
			const FRunResult Result = Run(Arguments);
			// The option values are well formed and fail through their combination or a file's
			// content, hence 1 and not the 2 that a malformed value gives.
			EXPECT_EQ(Result.ExitCode, 1) << Case.What;
			EXPECT_NE(Result.Err.find(Case.Expected), std::string::npos) << Case.What << ": " << Result.Err;
			EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Case.What << ": " << Result.Err;
		}
	}
}
