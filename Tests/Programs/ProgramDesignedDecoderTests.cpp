// Decoders designed for the layout through the program: --decoder, --weighting and
// compare-decoders give what the decoder design library gives, and refuse what it refuses.
#include "AmbisonicsFormat.h"
#include "ProgramTestSupport.h"

#include "DesignedDecoder.h"
#include "Layouts.h"
#include "Orientation.h"

#include <sstream>

using namespace ProgramTest;

namespace
{
	// Runs the program's commands and checks the files they write, the text they print and their
	// exit codes. A seeded random field, written to field.wav by the fixture, feeds the tests that
	// compare samples exactly, either between two runs of the program or against the library's
	// decoder called in process. A panned sine shows instead that sound lands at the speaker it
	// was aimed at. The other tests look for expected words in tables, plots and refusals. Each
	// decode reads a file that its own test must have written or panned beforehand.
	class SoundFieldProgramDesignedDecoder : public FProgramTest
	{
	protected:
		// A random field of Order, frame-major.
		FAudio WriteField(int Order, int NumFrames)
		{
			FAudio Field{SoundFieldRendering::NumChannelsOfOrder(Order), 48000, 0, {}, {}};
			// A fixed seed gives the same samples on every run, so a failure can be repeated.
			unsigned State = 11;
			for (int Index = 0; Index < Field.NumChannels * NumFrames; ++Index)
			{
				State = State * 1103515245u + 12345u;
				// Takes 16 bits of the state, so samples run from -0.5 (bits 0) to just under 0.5
				// (bits 65535) in steps of 1/65536, which a float holds exactly.
				Field.Samples.push_back(static_cast<float>((State >> 9) & 0xFFFF) / 65536.0f - 0.5f);
			}
			WriteAudio(Path("field.wav"), Field);
			return Field;
		}
	};

	TEST_F(SoundFieldProgramDesignedDecoder, TheModuleWeightingDecodesAsTheDirectPathBitForBit)
	{
		WriteField(3, 1500);
		RunOk({"decode", "field.wav", "-o", "direct.wav", "--layout", "7.1.4", "--block", "500"});
		RunOk({"decode", "field.wav", "-o", "designed.wav", "--layout", "7.1.4", "--block", "500", "--weighting", "module"});
		EXPECT_EQ(ReadAudio(Path("designed.wav")).Samples, ReadAudio(Path("direct.wav")).Samples);
	}

	TEST_F(SoundFieldProgramDesignedDecoder, AnAllRadDecodeIsTheLibrarysDecoderBlockByBlock)
	{
		const FAudio Field = WriteField(3, 1500);
		RunOk({"decode", "field.wav", "-o", "allrad.wav", "--layout", "7.1.4", "--block", "500", "--decoder", "allrad",
			"--yaw", "20"});
		const FAudio Decoded = ReadAudio(Path("allrad.wav"));

		const TArray<FSpeakerPositionInfo> Layout = TestSupport::MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}, {2, 0, 0, 1},
			{3, 0, 0, 1}, {4, 210, 0, 1}, {5, 150, 0, 1}, {9, 250, 0, 1}, {10, 110, 0, 1}, {12, 315, 45, 1}, {14, 45, 45, 1},
			{15, 225, 45, 1}, {17, 135, 45, 1}});
		// The program is given only --decoder allrad, so the weighting, normalisation and order
		// spelled out here must match what it picks by itself for a third-order file.
		FDesignedDecoder Decoder(
			DesignDecoder({EDecoderMethod::AllRad, EOrderWeighting::MaxRe, EGainNormalisation::Energy, 3}, Layout));
		const Vy::Math::TQuat<double> Rotation = MakeRotation(FOrientation{20.0, 0.0, 0.0});
		std::vector<float> Expected;
		FAmbisonicsSoundfieldBuffer Packet;
		Packet.NumChannels = 16;
		AlignedFloatBuffer Out;
		// The block length must match --block and divide the field evenly: 1500 frames make three
		// full blocks, and a remainder would make the fixed-size Append read past the samples.
		for (long First = 0; First < Field.NumFrames(); First += 500)
		{
			Packet.AudioBuffer.Reset();
			Packet.AudioBuffer.Append(Field.Samples.data() + First * 16, 500 * 16);
			Out.Reset();
			Out.AddZeroed(500 * 12);
			ASSERT_TRUE(Decoder.Decode(Packet, Rotation, Out));
			Expected.insert(Expected.end(), Out.begin(), Out.end());
		}
		// Must hold before the loop, which indexes both vectors by Expected's size: 1500 frames of
		// 12 speakers, 18000 samples.
		ASSERT_EQ(Decoded.Samples.size(), Expected.size());
		for (std::size_t Index = 0; Index < Expected.size(); ++Index)
		{
			ASSERT_EQ(Decoded.Samples[Index], Expected[Index]) << Index;
		}
	}

	TEST_F(SoundFieldProgramDesignedDecoder, APannedSourceIsLoudestAtItsSpeakerWithEveryDesign)
	{
		WriteAudio(Path("sine.wav"), MakeSine(2048, 500.0, 0.5f));
		RunOk({"pan", "sine.wav", "-o", "panned.wav", "--order", "3", "--azimuth", "45", "--elevation", "45"});
		for (const std::string Decoder : {"sampling", "allrad"})
		{
			// The summary line names the decoder that ran.
			const std::string Out = RunOk({"decode", "panned.wav", "-o", "decoded.wav", "--layout", "7.1.4", "--decoder", Decoder});
			// Searching backwards from position 0 can only match at the start, so this is a prefix
			// test on the whole first line.
			EXPECT_EQ(Out.rfind("'panned.wav': ambix (the default) of order 3, " + Decoder + ", max-re decoder, to 7.1.4 ('decoded.wav')\n", 0), 0u)
				<< Out;
			// Channels of the file follow the layout's order, not the speaker ids: the speaker at
			// 45°, 45° has id 14 but is the tenth entry, index 9.
			EXPECT_EQ(ReadAudio(Path("decoded.wav")).LoudestChannel(), 9) << Decoder; // TFR
		}
		const std::string Direct = RunOk({"decode", "panned.wav", "-o", "decoded.wav", "--layout", "7.1.4"});
		EXPECT_NE(Direct.find(" of order 3, direct path, to 7.1.4 "), std::string::npos) << Direct;
	}

	TEST_F(SoundFieldProgramDesignedDecoder, CompareDecodersPrintsARowForEveryDesign)
	{
		const std::string Table = RunOk({"compare-decoders", "--layout", "7.1.4", "--order", "3"});
		EXPECT_NE(Table.find("upper-hemisphere"), std::string::npos) << Table;
		int NumRows = 0;
		std::istringstream Lines(Table);
		for (std::string Line; std::getline(Lines, Line);)
		{
			// A line matches at most one prefix, so the bool adds 0 or 1; headings and other text
			// add nothing.
			NumRows += Line.rfind("| sampling |", 0) == 0 || Line.rfind("| allrad |", 0) == 0 || Line.rfind("| epad |", 0) == 0;
		}
		// Ten single-band rows and one dual-band row per method.
		EXPECT_EQ(NumRows, 13) << Table;
		// Eleven speakers for 16 channels: EPAD truncated to the layout's rank.
		EXPECT_NE(Table.find("| epad | max-re | 0.8"), std::string::npos) << Table;
		EXPECT_NE(RunOk({"compare-decoders", "--layout", "7.1", "--order", "1"}).find("horizon"), std::string::npos);
	}

	TEST_F(SoundFieldProgramDesignedDecoder, PlotDrawsADesignAndRefusesOneThatCannotBeMade)
	{
		RunOk({"plot", "--layout", "7.1.4", "--order", "3", "--decoder", "allrad", "-o", "allrad.svg"});
		EXPECT_NE(ReadBytes(Path("allrad.svg")).find("<svg"), std::string::npos);
		const FRunResult AllRad = Run({"plot", "--layout", "stereo", "--order", "1", "--decoder", "allrad", "-o", "gap.svg"});
		// A well-formed command whose design fails exits with 1; an option value that is not
		// accepted exits with 2, as the refusal test below expects.
		EXPECT_EQ(AllRad.ExitCode, 1);
		EXPECT_NE(AllRad.Err.find("gap"), std::string::npos) << AllRad.Err;
	}

	TEST_F(SoundFieldProgramDesignedDecoder, DesignsThatCannotBeMadeAreRefused)
	{
		WriteField(1, 64);
		const FRunResult AllRad = Run({"decode", "field.wav", "-o", "out.wav", "--layout", "stereo", "--decoder", "allrad"});
		EXPECT_EQ(AllRad.ExitCode, 1);
		EXPECT_NE(AllRad.Err.find("gap"), std::string::npos) << AllRad.Err;

		const FRunResult Virtual = Run({"decode", "field.wav", "-o", "out.wav", "--layout", "7.1", "--decoder", "allrad",
			"--path", "virtual-7.1"});
		EXPECT_EQ(Virtual.ExitCode, 1);
		EXPECT_NE(Virtual.Err.find("direct path"), std::string::npos) << Virtual.Err;

		EXPECT_EQ(Run({"decode", "field.wav", "-o", "out.wav", "--layout", "7.1", "--decoder", "vbap"}).ExitCode, 2);
		EXPECT_EQ(Run({"render", "field.wav", "-o", "out.wav", "--layout", "7.1", "--weighting", "max-rE"}).ExitCode, 2);
		// After four refused runs only the input is left, so a refusal must not leave an out.wav
		// behind, not even an empty one.
		EXPECT_EQ(ListFiles(), (std::vector<std::string>{"field.wav"}));
	}
}
