// The program's files are AmbiX (ACN, SN3D; x ahead, y left, z up), and the centre and
// low-frequency channels that the soundfield leaves out reach the output another way.
#include "ProgramTestSupport.h"

#include <cmath>
#include <numbers>

using namespace ProgramTest;

namespace
{
	class SoundFieldProgramBedAndHeight : public FProgramTest
	{
	protected:
		// Eight channels in 7.1 order (FL, FR, FC, LFE, BL, BR, SL, SR), each its own constant.
		static FAudio MakeBed(const float (&Values)[8], int NumFrames)
		{
			FAudio Bed;
			Bed.NumChannels = 8;
			Bed.SampleRate = 48000;
			for (int Frame = 0; Frame < NumFrames; ++Frame)
			{
				Bed.Samples.insert(Bed.Samples.end(), std::begin(Values), std::end(Values));
			}
			return Bed;
		}
	};
}

TEST_F(SoundFieldProgramBedAndHeight, PanWritesTheFirstOrderChannelsOfAmbiX)
{
	// A source at azimuth A (clockwise) and elevation E gives W, Y, Z, X =
	// 1, −cos E sin A, sin E, cos E cos A times the source: y points left, z up.
	WriteAudio(Path("constant.wav"), MakeConstant(1, 64, 0.5f));
	const struct
	{
		double Azimuth;
		double Elevation;
		int Order;
	} Cases[] = {{0, 0, 1}, {90, 0, 1}, {30, 45, 1}, {250, -30, 1}, {135, 60, 3}, {320, -80, 5}};
	for (const auto& Case : Cases)
	{
		RunOk({"pan", "constant.wav", "-o", "panned.wav", "--order", std::to_string(Case.Order), "--azimuth",
			std::to_string(Case.Azimuth), "--elevation", std::to_string(Case.Elevation)});
		const FAudio Panned = ReadAudio(Path("panned.wav"));
		ASSERT_EQ(Panned.NumChannels, (Case.Order + 1) * (Case.Order + 1));
		const double A = Case.Azimuth * std::numbers::pi / 180.0;
		const double E = Case.Elevation * std::numbers::pi / 180.0;
		const double Expected[4] = {1.0, -std::cos(E) * std::sin(A), std::sin(E), std::cos(E) * std::cos(A)};
		for (int Channel = 0; Channel < 4; ++Channel)
		{
			EXPECT_NEAR(Panned.At(10, Channel), 0.5 * Expected[Channel], 2e-6)
				<< "azimuth " << Case.Azimuth << ", elevation " << Case.Elevation << ", channel " << Channel;
		}
	}
}

TEST_F(SoundFieldProgramBedAndHeight, RenderSendsCentreAndLowFrequencyToTheirOwnSpeakers)
{
	// Only FC and LFE sound: the soundfield is silent, and 5.1 takes both as they are.
	WriteAudio(Path("bed.wav"), MakeBed({0, 0, 0.25f, -0.5f, 0, 0, 0, 0}, 256));
	const FRunResult Result = Run({"render", "bed.wav", "-o", "out.wav", "--order", "3", "--layout", "5.1"});
	ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
	EXPECT_EQ(Result.Err.find("note"), std::string::npos) << Result.Err;
	const FAudio Out = ReadAudio(Path("out.wav"));
	ASSERT_EQ(Out.NumChannels, 6);
	for (int Channel = 0; Channel < 6; ++Channel)
	{
		const float Expected = Channel == 2 ? 0.25f : (Channel == 3 ? -0.5f : 0.0f);
		EXPECT_EQ(Out.At(100, Channel), Expected) << "channel " << Channel;
	}
}

TEST_F(SoundFieldProgramBedAndHeight, RenderToStereoSplitsTheCentreAndSaysTheLowFrequencyIsDropped)
{
	WriteAudio(Path("bed.wav"), MakeBed({0, 0, 0.25f, -0.5f, 0, 0, 0, 0}, 256));
	const FRunResult Result = Run({"render", "bed.wav", "-o", "out.wav", "--order", "1", "--layout", "stereo"});
	ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
	EXPECT_NE(Result.Err.find("note: 'stereo' has no speaker of its own for them: FC goes at -3 dB into FL and FR, "
							  "LFE is dropped\n"),
		std::string::npos)
		<< Result.Err;
	const FAudio Out = ReadAudio(Path("out.wav"));
	ASSERT_EQ(Out.NumChannels, 2);
	EXPECT_FLOAT_EQ(Out.At(100, 0), 0.25f * 0.70710677f);
	EXPECT_FLOAT_EQ(Out.At(100, 1), 0.25f * 0.70710677f);
}

TEST_F(SoundFieldProgramBedAndHeight, RenderKeepsTheBedsOtherChannelsOnTheirSpeakers)
{
	// FL alone, rendered 7.1 to 7.1 at order 3, comes out loudest at FL, FC and LFE silent.
	WriteAudio(Path("bed.wav"), MakeBed({0.5f, 0, 0, 0, 0, 0, 0, 0}, 1024));
	RunOk({"render", "bed.wav", "-o", "out.wav", "--order", "3", "--layout", "7.1"});
	const FAudio Out = ReadAudio(Path("out.wav"));
	EXPECT_EQ(Out.LoudestChannel(), 0);
	EXPECT_EQ(Out.Rms(2), 0.0);
	EXPECT_EQ(Out.Rms(3), 0.0);
}

TEST_F(SoundFieldProgramBedAndHeight, EncodeSaysWhatTheSoundfieldLeavesOut)
{
	WriteAudio(Path("bed.wav"), MakeBed({0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, 64));
	const FRunResult Bed = Run({"encode", "bed.wav", "-o", "bed-o1.wav", "--order", "1"});
	ASSERT_EQ(Bed.ExitCode, 0) << Bed.Err;
	EXPECT_NE(Bed.Err.find("note: FC and LFE are not part of the soundfield"), std::string::npos) << Bed.Err;

	WriteAudio(Path("quad.wav"), MakeConstant(4, 64, 0.1f));
	const FRunResult Quad = Run({"encode", "quad.wav", "-o", "quad-o1.wav", "--order", "1"});
	ASSERT_EQ(Quad.ExitCode, 0) << Quad.Err;
	EXPECT_EQ(Quad.Err.find("note"), std::string::npos) << Quad.Err;
}
