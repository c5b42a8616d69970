// Where decoded sound comes out: panned sources reach the speakers at their direction, the
// decoded levels are the module's gains, turns and sweeps move the sound, and the files equal
// what the module's decoder gives for the same blocks.
#include "AmbisonicsFormat.h"
#include "ProgramTestSupport.h"

#include "Layouts.h"
#include "SoundFieldDecoder.h"
#include "SphericalHarmonicCalculator.h"

#include <cmath>
#include <fstream>

using namespace ProgramTest;

namespace
{
	class SoundFieldProgramDecode : public FProgramTest
	{
	protected:
		void SetUp() override
		{
			FProgramTest::SetUp();
			WriteAudio(Path("sine.wav"), MakeSine(4096, 500.0, 0.5f));
		}

		// Pans the sine to (Azimuth, Elevation) at Order and decodes it; returns the decoded file.
		FAudio PanAndDecode(double Azimuth, double Elevation, int Order, const std::string& Layout,
			const std::vector<std::string>& DecodeExtras = {})
		{
			RunOk({"pan", "sine.wav", "-o", "panned.wav", "--order", std::to_string(Order), "--azimuth",
				std::to_string(Azimuth), "--elevation", std::to_string(Elevation)});
			std::vector<std::string> Arguments{"decode", "panned.wav", "-o", "decoded.wav", "--layout", Layout};
			Arguments.insert(Arguments.end(), DecodeExtras.begin(), DecodeExtras.end());
			RunOk(Arguments);
			return ReadAudio(Path("decoded.wav"));
		}
	};

	struct FSpeaker
	{
		int Channel;
		float Azimuth;
		float Elevation;
	};

	const std::vector<std::pair<std::string, std::vector<FSpeaker>>>& NamedLayouts()
	{
		static const std::vector<std::pair<std::string, std::vector<FSpeaker>>> Layouts = {
			{"stereo", {{0, 330, 0}, {1, 30, 0}}},
			{"quad", {{0, 315, 0}, {1, 45, 0}, {4, 225, 0}, {5, 135, 0}}},
			{"5.1", {{0, 330, 0}, {1, 30, 0}, {2, 0, 0}, {3, 0, 0}, {4, 250, 0}, {5, 110, 0}}},
			{"7.1", {{0, 330, 0}, {1, 30, 0}, {2, 0, 0}, {3, 0, 0}, {4, 210, 0}, {5, 150, 0}, {9, 250, 0}, {10, 110, 0}}},
			{"7.1.4", {{0, 330, 0}, {1, 30, 0}, {2, 0, 0}, {3, 0, 0}, {4, 210, 0}, {5, 150, 0}, {9, 250, 0}, {10, 110, 0},
						  {12, 315, 45}, {14, 45, 45}, {15, 225, 45}, {17, 135, 45}}},
		};
		return Layouts;
	}

	// The module's gains for one speaker on the direct path with a level listener, scaled by
	// the row scale: the direct decoder's angle arguments (−φ) − az and (H − θ) − el.
	std::vector<float> DirectSpeakerGains(int Order, const FSpeaker& Speaker, int NumSpeakers)
	{
		const int NumAmbi = SoundFieldRendering::NumChannelsOfOrder(Order);
		std::vector<float> Gains(static_cast<std::size_t>(NumAmbi), 0.0f);
		if (Speaker.Channel == 2 || Speaker.Channel == 3)
		{
			return Gains;
		}
		const double Phi = 0.0;
		const double Theta = std::acos(0.0);
		const float AzimuthArg = static_cast<float>(-Phi - static_cast<double>(Speaker.Azimuth * 0.017453292f));
		const float ElevationArg =
			static_cast<float>((1.5707963705062866 - Theta) + static_cast<double>(Speaker.Elevation * 0.017453292f));
		FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(Order, AzimuthArg, ElevationArg, Gains.data());
		const float RowScale = std::sqrt(1.0f / static_cast<float>(NumSpeakers));
		for (float& Gain : Gains)
		{
			Gain *= RowScale;
		}
		return Gains;
	}
}

// One layout per test, so that the layouts run side by side.
class SoundFieldProgramLoudest : public SoundFieldProgramDecode, public ::testing::WithParamInterface<int>
{
};

TEST_P(SoundFieldProgramLoudest, ASourcePannedToASpeakerIsLoudestThereOnTheDirectPath)
{
	const auto& [Layout, Speakers] = NamedLayouts()[static_cast<std::size_t>(GetParam())];
	int NumCases = 0;
	for (int Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
	{
		for (int Index = 0; Index < static_cast<int>(Speakers.size()); ++Index)
		{
			const FSpeaker& Speaker = Speakers[Index];
			if (Speaker.Channel == 2 || Speaker.Channel == 3)
			{
				continue; // the direct path feeds no centre or low-frequency speaker
			}
			SCOPED_TRACE(Layout + " order " + std::to_string(Order) + " speaker " + std::to_string(Index));
			const FAudio Decoded = PanAndDecode(Speaker.Azimuth, Speaker.Elevation, Order, Layout);
			EXPECT_EQ(Decoded.LoudestChannel(), Index);
			++NumCases;
		}
	}
	EXPECT_GE(NumCases, 5 * 2);
}

INSTANTIATE_TEST_SUITE_P(NamedLayouts, SoundFieldProgramLoudest, ::testing::Range(0, 5));

TEST_F(SoundFieldProgramDecode, ACustomLayoutFileIsDecodedToItsOwnSpeakers)
{
	// A hexagon with ids outside the mask's range.
	std::ofstream(Path("hexagon.txt")) << "# hexagon\n20 0 0\n21 60 0\n22 120 0\n\n23 180 0\n24 240 0  # rear left\n25 300 0\n";
	for (int Index = 0; Index < 6; ++Index)
	{
		SCOPED_TRACE(Index);
		const FAudio Decoded = PanAndDecode(60.0 * Index, 0.0, 2, "hexagon.txt");
		EXPECT_EQ(Decoded.NumChannels, 6);
		EXPECT_EQ(Decoded.LoudestChannel(), Index);
	}
}

TEST_F(SoundFieldProgramDecode, TheVirtualPathPutsFrontSourcesInTheirFrontSpeakerAndRearSourcesBehind)
{
	for (const std::string Layout : {"stereo", "quad", "7.1"})
	{
		SCOPED_TRACE(Layout);
		EXPECT_EQ(PanAndDecode(30.0, 0.0, 1, Layout, {"--path", "virtual-7.1"}).LoudestChannel(), 1); // FR
		EXPECT_EQ(PanAndDecode(330.0, 0.0, 1, Layout, {"--path", "virtual-7.1"}).LoudestChannel(), 0); // FL
	}
	const FAudio Behind = PanAndDecode(180.0, 0.0, 1, "7.1", {"--path", "virtual-7.1"});
	EXPECT_GT(Behind.Rms(4), 4.0 * Behind.Rms(0)); // BL against FL
	EXPECT_GT(Behind.Rms(5), 4.0 * Behind.Rms(1)); // BR against FR
}

TEST_F(SoundFieldProgramDecode, DecodedLevelsAreTheModulesGains)
{
	// A constant source makes every decoded sample the dot product of the panning gains and the
	// speaker's decoding gains.
	constexpr float Value = 0.5f;
	WriteAudio(Path("constant.wav"), MakeConstant(1, 256, Value));
	struct FCase
	{
		float Azimuth;
		float Elevation;
		int Order;
		std::string Layout;
	};
	for (const FCase& Case : {FCase{20, 0, 1, "7.1"}, FCase{200, 10, 3, "7.1.4"}, FCase{75, -30, 5, "7.1.4"},
			 FCase{300, 0, 2, "quad"}, FCase{0, 0, 4, "5.1"}})
	{
		SCOPED_TRACE(Case.Layout + " order " + std::to_string(Case.Order));
		RunOk({"pan", "constant.wav", "-o", "panned.wav", "--order", std::to_string(Case.Order), "--azimuth",
			std::to_string(Case.Azimuth), "--elevation", std::to_string(Case.Elevation)});
		RunOk({"decode", "panned.wav", "-o", "decoded.wav", "--layout", Case.Layout});
		const FAudio Decoded = ReadAudio(Path("decoded.wav"));

		const int NumAmbi = (Case.Order + 1) * (Case.Order + 1);
		const std::vector<float> SourceGains = DirectSpeakerGains(Case.Order, {0, Case.Azimuth, Case.Elevation}, 1);
		const std::vector<FSpeaker>* Speakers = nullptr;
		for (const auto& [Name, Layout] : NamedLayouts())
		{
			Speakers = Name == Case.Layout ? &Layout : Speakers;
		}
		ASSERT_NE(Speakers, nullptr);
		ASSERT_EQ(Decoded.NumChannels, static_cast<int>(Speakers->size()));
		for (int Speaker = 0; Speaker < Decoded.NumChannels; ++Speaker)
		{
			const std::vector<float> SpeakerGains =
				DirectSpeakerGains(Case.Order, (*Speakers)[Speaker], static_cast<int>(Speakers->size()));
			double Expected = 0.0;
			for (int Channel = 0; Channel < NumAmbi; ++Channel)
			{
				Expected += static_cast<double>(SpeakerGains[Channel]) * (Value * SourceGains[Channel]);
			}
			EXPECT_NEAR(Decoded.At(100, Speaker), Expected, 1e-6) << "speaker " << Speaker;
			EXPECT_EQ(Decoded.At(0, Speaker), Decoded.At(255, Speaker));
		}
	}
}

TEST_F(SoundFieldProgramDecode, FilesEqualTheModulesDecodeOfTheSameBlocks)
{
	// Decode a random first-order field through the program and through the module in process,
	// block by block: the program adds no arithmetic of its own. On the virtual path the
	// program first turns the decoder to the listener's orientation with a block of no frames.
	FAudio Field{4, 48000, 0, {}, {}};
	unsigned State = 7;
	for (int Index = 0; Index < 4 * 2500; ++Index)
	{
		State = State * 1103515245u + 12345u;
		Field.Samples.push_back(static_cast<float>((State >> 9) & 0xFFFF) / 32768.0f - 1.0f);
	}
	WriteAudio(Path("field.wav"), Field);
	const TArray<FSpeakerPositionInfo> Layout = TestSupport::SevenOne();
	const FSoundfieldSpeakerPositionalData Positions = TestSupport::Positions(Layout);
	constexpr int BlockFrames = 1000;

	for (const bool bVirtual : {false, true})
	{
		SCOPED_TRACE(bVirtual ? "virtual-7.1" : "direct");
		RunOk({"decode", "field.wav", "-o", "decoded.wav", "--layout", "7.1", "--block", std::to_string(BlockFrames),
			"--path", bVirtual ? "virtual-7.1" : "direct"});
		const FAudio Decoded = ReadAudio(Path("decoded.wav"));

		FSoundFieldDecoder Decoder;
		FAmbisonicsSoundfieldBuffer Packet;
		Packet.NumChannels = 4;
		AlignedFloatBuffer Out;
		if (bVirtual)
		{
			Packet.AudioBuffer.Add(0.0f);
			Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Packet, Positions, Out);
		}
		std::vector<float> Expected;
		for (long First = 0; First < Field.NumFrames(); First += BlockFrames)
		{
			const long NumFrames = std::min<long>(BlockFrames, Field.NumFrames() - First);
			Packet.AudioBuffer.Reset();
			Packet.AudioBuffer.Append(Field.Samples.data() + First * 4, static_cast<int32>(NumFrames * 4));
			Out.Reset();
			Out.AddZeroed(static_cast<int32>(NumFrames * 8));
			if (bVirtual)
			{
				Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Packet, Positions, Out);
			}
			else
			{
				Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Packet, Positions, Out);
			}
			Expected.insert(Expected.end(), Out.begin(), Out.end());
		}
		ASSERT_EQ(Decoded.Samples.size(), Expected.size());
		for (std::size_t Index = 0; Index < Expected.size(); ++Index)
		{
			ASSERT_EQ(Decoded.Samples[Index], Expected[Index]) << Index;
		}
	}
}

TEST_F(SoundFieldProgramDecode, TheVirtualPathStartsAtTheListenersOrientation)
{
	// Without the turn before the first block, the decoder glides in from the ring's gains as
	// built, which have left and right swapped: the first frames of a source on the right
	// would come out on the left.
	// Steadily, FR is 1.4 dB above FL for this source.
	const FAudio Decoded = PanAndDecode(30.0, 0.0, 1, "7.1", {"--path", "virtual-7.1"});
	EXPECT_GT(Decoded.Rms(1, 0, 64), 1.1 * Decoded.Rms(0, 0, 64));
}

TEST_F(SoundFieldProgramDecode, YawTurnsTheListenerRight)
{
	// A source at 110° heard by a listener turned 80° to the right comes from 30°: FR.
	for (const std::string Path : {"direct", "virtual-7.1"})
	{
		SCOPED_TRACE(Path);
		EXPECT_EQ(PanAndDecode(110.0, 0.0, 1, "7.1", {"--path", Path, "--yaw", "80"}).LoudestChannel(), 1);
	}
}

TEST_F(SoundFieldProgramDecode, ATurnAcrossTheFileMovesTheSourceBlockByBlock)
{
	// The listener turns from 0° to 90° right: a source at 90° starts near SR and ends ahead
	// (the last block is decoded at its middle, 87° into the turn).
	const FAudio Decoded = PanAndDecode(90.0, 0.0, 3, "7.1", {"--yaw", "0", "--end-yaw", "90", "--block", "256"});
	EXPECT_EQ(Decoded.LoudestChannel(0, 256), 7); // SR
	const long LastBlock = Decoded.NumFrames() - 256;
	const double FrontLeft = Decoded.Rms(0, LastBlock, 256);
	const double FrontRight = Decoded.Rms(1, LastBlock, 256);
	EXPECT_NEAR(FrontLeft / FrontRight, 1.0, 0.2);
	EXPECT_GT(FrontLeft, 2.0 * Decoded.Rms(7, LastBlock, 256));
}

TEST_F(SoundFieldProgramDecode, ASweepMovesThePannedSourceAcrossTheFile)
{
	// From SL (250°) clockwise through the front to SR (470° = 110°).
	RunOk({"pan", "sine.wav", "-o", "panned.wav", "--order", "3", "--azimuth", "250", "--end-azimuth", "470"});
	RunOk({"decode", "panned.wav", "-o", "decoded.wav", "--layout", "7.1"});
	const FAudio Decoded = ReadAudio(Path("decoded.wav"));
	EXPECT_EQ(Decoded.LoudestChannel(0, 128), 6); // SL
	EXPECT_EQ(Decoded.LoudestChannel(Decoded.NumFrames() / 2 - 200, 400) <= 1, true); // FL or FR around 0°
	EXPECT_EQ(Decoded.LoudestChannel(Decoded.NumFrames() - 128, 128), 7); // SR
}

TEST_F(SoundFieldProgramDecode, RotateTurnsTheFieldAsTheDecodersYawDoes)
{
	RunOk({"pan", "sine.wav", "-o", "panned.wav", "--order", "1", "--azimuth", "110"});
	RunOk({"rotate", "panned.wav", "-o", "rotated.wav", "--yaw", "80"});
	RunOk({"decode", "rotated.wav", "-o", "a.wav", "--layout", "7.1"});
	RunOk({"decode", "panned.wav", "-o", "b.wav", "--layout", "7.1", "--yaw", "80"});
	const FAudio A = ReadAudio(Path("a.wav"));
	const FAudio B = ReadAudio(Path("b.wav"));
	ASSERT_EQ(A.Samples.size(), B.Samples.size());
	for (std::size_t Index = 0; Index < A.Samples.size(); ++Index)
	{
		ASSERT_NEAR(A.Samples[Index], B.Samples[Index], 1e-5) << Index;
	}

	// Turning across the file: from FR at the start to BL (30° − 180° = 210°) at the end, at
	// first order and at the highest.
	for (const char* Order : {"1", "5"})
	{
		RunOk({"pan", "sine.wav", "-o", "front-right.wav", "--order", Order, "--azimuth", "30"});
		RunOk({"rotate", "front-right.wav", "-o", "turning.wav", "--end-yaw", "180", "--block", "256"});
		RunOk({"decode", "turning.wav", "-o", "decoded.wav", "--layout", "7.1"});
		const FAudio Decoded = ReadAudio(Path("decoded.wav"));
		EXPECT_EQ(Decoded.LoudestChannel(0, 64), 1) << "order " << Order;
		EXPECT_EQ(Decoded.LoudestChannel(Decoded.NumFrames() - 64, 64), 4) << "order " << Order;
	}
}

// Every order: a source panned to 110° and turned by a yaw of 80° is the source panned to where
// the turn takes it, 30°.
TEST_F(SoundFieldProgramDecode, RotateTurnsEveryOrderAsRepanningDoes)
{
	for (const char* Order : {"2", "3", "5"})
	{
		RunOk({"pan", "sine.wav", "-o", "panned.wav", "--order", Order, "--azimuth", "110"});
		RunOk({"rotate", "panned.wav", "-o", "rotated.wav", "--yaw", "80"});
		RunOk({"pan", "sine.wav", "-o", "expected.wav", "--order", Order, "--azimuth", "30"});
		const FAudio Rotated = ReadAudio(Path("rotated.wav"));
		const FAudio Expected = ReadAudio(Path("expected.wav"));
		ASSERT_EQ(Rotated.Samples.size(), Expected.Samples.size()) << "order " << Order;
		for (std::size_t Index = 0; Index < Rotated.Samples.size(); ++Index)
		{
			ASSERT_NEAR(Rotated.Samples[Index], Expected.Samples[Index], 1e-5) << "order " << Order << ", sample " << Index;
		}
	}
}

TEST_F(SoundFieldProgramDecode, TheBlockSizeDoesNotChangeADirectRender)
{
	FAudio Bed = MakeConstant(8, 3001, 0.0f);
	for (long Frame = 0; Frame < Bed.NumFrames(); ++Frame)
	{
		for (int Channel = 0; Channel < 8; ++Channel)
		{
			Bed.Samples[static_cast<std::size_t>(Frame * 8 + Channel)] =
				0.1f * static_cast<float>(std::sin(0.01 * (Channel + 1) * Frame));
		}
	}
	WriteAudio(Path("bed.wav"), Bed);
	RunOk({"render", "bed.wav", "-o", "a.wav", "--order", "3", "--layout", "7.1.4"});
	RunOk({"render", "bed.wav", "-o", "b.wav", "--order", "3", "--layout", "7.1.4", "--block", "37"});
	RunOk({"pan", "sine.wav", "-o", "c.wav", "--order", "2", "--azimuth", "0", "--end-azimuth", "300"});
	RunOk({"pan", "sine.wav", "-o", "d.wav", "--order", "2", "--azimuth", "0", "--end-azimuth", "300", "--block", "1"});
	EXPECT_EQ(ReadAudio(Path("a.wav")).Samples, ReadAudio(Path("b.wav")).Samples);
	EXPECT_EQ(ReadAudio(Path("c.wav")).Samples, ReadAudio(Path("d.wav")).Samples);
}
