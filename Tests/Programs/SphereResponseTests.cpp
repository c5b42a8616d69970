// The energy vector over azimuth × elevation, and the markers of speakers sharing a direction.
#include "HostEngine.h"
#include "LayoutFiles.h"
#include "NamedLayouts.h"
#include "PictureDrawing.h"
#include "ProgramTestSupport.h"
#include "SpherePicture.h"
#include "SphereResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unistd.h>

namespace
{
	double Radians(double Degrees)
	{
		return Degrees * std::numbers::pi / 180.0;
	}

	// The great-circle angle between two directions (spherical law of cosines), in degrees.
	double AngleBetween(double Azimuth1, double Elevation1, double Azimuth2, double Elevation2)
	{
		const double Cosine = std::sin(Radians(Elevation1)) * std::sin(Radians(Elevation2))
			+ std::cos(Radians(Elevation1)) * std::cos(Radians(Elevation2)) * std::cos(Radians(Azimuth1 - Azimuth2));
		return std::acos(std::clamp(Cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi;
	}
}

TEST(SoundFieldSphereResponse, OneSoundingSpeakerIsHeardFromItsOwnDirectionEverywhere)
{
	// Three speakers; only the one at 60° right, 30° up plays, whatever the source: the energy
	// vector has length 1 and points at it, so the error is the angle from the source to it.
	FSpeakerLayout Layout{"three", {}};
	Layout.Speakers.Add(FSpeakerPositionInfo{0, 330.0f, 0.0f, 1.0f});
	Layout.Speakers.Add(FSpeakerPositionInfo{1, 60.0f, 30.0f, 1.0f});
	Layout.Speakers.Add(FSpeakerPositionInfo{3, 0.0f, 0.0f, 1.0f});
	const FSpeakerGainsOfDirection OnlyTheSecond = [](const FClockwiseDegrees&, std::vector<float>& OutGains) {
		OutGains = {0.0f, 0.7f, 0.0f};
	};
	const FSphereResponse Response = MeasureSphereResponse(Layout, OnlyTheSecond, 36, 19);
	ASSERT_EQ(Response.Energy.size(), 36u * 19u);
	EXPECT_EQ(Response.ElevationAt(0), -90.0f);
	EXPECT_EQ(Response.ElevationAt(18), 90.0f);
	EXPECT_EQ(Response.AzimuthAt(9), 90.0f);
	for (int32 Elevation = 0; Elevation < 19; ++Elevation)
	{
		for (int32 Azimuth = 0; Azimuth < 36; ++Azimuth)
		{
			const FEnergyVector& Energy = Response.At(Azimuth, Elevation);
			EXPECT_NEAR(Energy.Length, 1.0, 1e-12);
			EXPECT_NEAR(Energy.DirectionError,
				AngleBetween(Response.AzimuthAt(Azimuth), Response.ElevationAt(Elevation), 60.0, 30.0), 1e-6)
				<< Response.AzimuthAt(Azimuth) << "/" << Response.ElevationAt(Elevation);
		}
	}
	EXPECT_NEAR(Response.At(6, 12).DirectionError, 0.0, 1e-6); // the source at 60/30 itself
}

TEST(SoundFieldSphereResponse, TheModuleDecoderHearsARaisedSourceFromAboveOn714)
{
	const FHostEngine Host;
	const FSpeakerLayout Layout = *FindNamedLayout("7.1.4");
	const std::optional<FSphereResponse> Response =
		MeasureModuleDecoderWithHeight(Layout, 3, EDecodePath::Direct, FOrientation{});
	ASSERT_TRUE(Response.has_value());
	// 72 × 37: 5° steps; the top front right speaker stands at 45/45, index 9 and 27.
	const FEnergyVector& AtTopFrontRight = Response->At(9, 27);
	const FEnergyVector& Below = Response->At(9, 9); // 45/−45, where no speaker is
	EXPECT_LT(AtTopFrontRight.DirectionError, 20.0);
	EXPECT_GT(Below.DirectionError, AtTopFrontRight.DirectionError + 20.0);
	EXPECT_FALSE(MeasureModuleDecoderWithHeight(*FindNamedLayout("5.1"), 3, EDecodePath::Direct, FOrientation{}));
}

TEST(SoundFieldSphereResponse, SpeakersSharingADirectionAreRankedApart)
{
	FSpeakerLayout Layout{"shared", {}};
	for (const auto& [Azimuth, Elevation] :
		std::vector<std::pair<float, float>>{{0, 0}, {0, 0}, {360, 0}, {30, 0}, {30, 45}, {-330, 0.01f}})
	{
		Layout.Speakers.Add(FSpeakerPositionInfo{20, Azimuth, Elevation, 1.0f});
	}
	EXPECT_EQ(RankSpeakersSharingADirection(Layout), (std::vector<int32>{0, 1, 2, 0, 0, 1}));
}

TEST(SoundFieldSphereResponse, PlotAddsTheSpherePanelForLayoutsWithHeight)
{
	const std::filesystem::path Directory =
		std::filesystem::temp_directory_path() / ("soundfield-sphere-" + std::to_string(::getpid()));
	std::filesystem::create_directories(Directory);
	const auto PngHeight = [&](const std::string& Layout) {
		const ProgramTest::FRunResult Result =
			ProgramTest::RunProgram({"plot", "--layout", Layout, "--order", "3", "-o", "p.png"}, Directory);
		EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
		const std::string Bytes = ProgramTest::ReadBytes(Directory / "p.png");
		// The IHDR chunk's height, big-endian, at bytes 20 to 23.
		return Bytes.size() < 24 ? 0
								 : (static_cast<unsigned char>(Bytes[20]) << 24) | (static_cast<unsigned char>(Bytes[21]) << 16)
				| (static_cast<unsigned char>(Bytes[22]) << 8) | static_cast<unsigned char>(Bytes[23]);
	};
	const int Flat = PngHeight("5.1");
	const int WithHeight = PngHeight("7.1.4");
	std::filesystem::remove_all(Directory);
	EXPECT_EQ(Flat, 660);
	EXPECT_GT(WithHeight, Flat + 300);
}

TEST(SoundFieldSphereResponse, TheMapsMarkEverySpeakerButTheLfe)
{
	const FHostEngine Host;
	// 7.1.4 marks its 11 speakers with a direction; a layout file's subwoofer is left out too.
	std::vector<int32> Expected = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11};
	EXPECT_EQ(GetMappedSpeakers(*FindNamedLayout("7.1.4")), Expected);
	const FSpeakerLayout WithSub = ParseAmbdecText(
		"/speakers/{\nadd_spkr Sub 1 0 0\nadd_spkr C 1 0 0\nadd_spkr L 1 30 0\n/}\n", "sub.ambdec");
	EXPECT_EQ(GetMappedSpeakers(WithSub), (std::vector<int32>{1, 2}));
}

TEST(SoundFieldSphereResponse, TheDirectionErrorScaleSetsFiveTenAndTwentyDegreesApart)
{
	EXPECT_EQ(ShadeOfDirectionError(0.0), 0.0);
	EXPECT_EQ(ShadeOfDirectionError(FullShadeDegrees), 1.0);
	EXPECT_EQ(ShadeOfDirectionError(120.0), 1.0);
	// On a linear scale to 100° the three lay within a fifth of the shades; here each step of the
	// upper hemisphere's errors is a clearly different shade, and 5° is no longer white.
	const double Five = ShadeOfDirectionError(5.0);
	const double Ten = ShadeOfDirectionError(10.0);
	const double Twenty = ShadeOfDirectionError(20.0);
	EXPECT_GT(Five, 0.3);
	EXPECT_GT(Ten - Five, 0.15);
	EXPECT_GT(Twenty - Ten, 0.15);
	EXPECT_LT(Twenty, 0.85);
}
