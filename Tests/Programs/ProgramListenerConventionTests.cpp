// The listener's yaw, pitch and roll mean the same to every command: binaural hears a source
// where the turned head looks straight ahead, a designed decode of the turned listener is the
// unturned decode of the field `rotate` turned by the same angles, and the direct decode does
// the same for a yaw.
#include "BinauralQuality.h"
#include "ListenerAngles.h"
#include "ProgramTestSupport.h"

#include <cmath>
#include <numbers>

using namespace ProgramTest;
using namespace ListenerTesting;

namespace
{
	class SoundFieldProgramListener : public FProgramTest
	{
	};

	struct FCase
	{
		FAngles Angles;
		FVector OfTheHead;
	};
	const FCase Cases[] = {{{30, 0, 0}, Ahead}, {{0, 30, 0}, Ahead}, {{0, -40, 0}, Ahead}, {{0, 0, 30}, Above},
		{{-50, 20, 40}, Ahead}};

	std::vector<std::string> AngleOptions(const FAngles& Angles)
	{
		return {"--yaw", std::to_string(Angles.Yaw), "--pitch", std::to_string(Angles.Pitch), "--roll",
			std::to_string(Angles.Roll)};
	}

	std::vector<std::string> Joined(std::vector<std::string> Arguments, const std::vector<std::string>& More)
	{
		Arguments.insert(Arguments.end(), More.begin(), More.end());
		return Arguments;
	}

	// pan's options for a direction of the field's axes: degrees clockwise and up.
	std::vector<std::string> DirectionOptions(const FVector& Direction)
	{
		const double Degrees = 180.0 / std::numbers::pi;
		return {"--azimuth", std::to_string(-std::atan2(Direction[1], Direction[0]) * Degrees), "--elevation",
			std::to_string(std::asin(std::clamp(Direction[2], -1.0, 1.0)) * Degrees)};
	}
}

TEST_F(SoundFieldProgramListener, BinauralHearsTheSourceWhereTheHeadLooksStraightAhead)
{
	FAudio Impulse = MakeConstant(1, 6000, 0.0f);
	Impulse.Samples[100] = 0.5f;
	WriteAudio(Path("impulse.wav"), Impulse);
	for (const FCase& Case : Cases)
	{
		RunOk(Joined({"pan", "impulse.wav", "-o", "source.wav", "--order", "3"}, DirectionOptions(InTheWorld(Case.Angles, Case.OfTheHead))));
		RunOk(Joined({"binaural", "source.wav", "-o", "ears.wav", "--order", "3"}, AngleOptions(Case.Angles)));
		const FAudio Ears = ReadAudio(Path("ears.wav"));
		FEarResponses Responses;
		for (long Frame = 0; Frame < Ears.NumFrames(); ++Frame)
		{
			Responses.Left.push_back(Ears.At(Frame, 0));
			Responses.Right.push_back(Ears.At(Frame, 1));
		}
		const FInterauralDifferences Differences = MeasureInterauralDifferences(Responses, Ears.SampleRate);
		EXPECT_LE(std::abs(Differences.ItdMicroseconds), 20.0) << Case.Angles.Yaw << " " << Case.Angles.Pitch << " " << Case.Angles.Roll;
		for (size_t Band = 0; OctaveBandCentres[Band] <= 1000.0; ++Band)
		{
			EXPECT_LE(std::abs(Differences.IldDb[Band]), 1.0) << Case.Angles.Yaw << " " << Case.Angles.Pitch << " "
															  << Case.Angles.Roll << ", " << OctaveBandCentres[Band] << " Hz";
		}
	}
}

// A turned listener's decode equals the unturned decode of the field rotate turned by the same
// angles: AllRAD for every angle, the direct decode for a yaw (its pitch is a shift of elevations).
TEST_F(SoundFieldProgramListener, RotateTurnsTheFieldAsTheTurnedListenerHearsIt)
{
	WriteAudio(Path("tone.wav"), MakeSine(3000, 700.0, 0.5f));
	RunOk({"pan", "tone.wav", "-o", "field.wav", "--order", "3", "--azimuth", "20", "--elevation", "10"});
	int NumCompared = 0;
	for (const FCase& Case : Cases)
	{
		for (const std::string Decoder : {"allrad", "direct"})
		{
			if (Decoder == "direct" && (Case.Angles.Pitch != 0.0 || Case.Angles.Roll != 0.0))
			{
				continue;
			}
			const std::vector<std::string> Decode = Decoder == "direct"
				? std::vector<std::string>{"--layout", "7.1.4"}
				: std::vector<std::string>{"--layout", "7.1.4", "--decoder", "allrad"};
			RunOk(Joined(Joined({"decode", "field.wav", "-o", "turned-listener.wav"}, Decode), AngleOptions(Case.Angles)));
			RunOk(Joined({"rotate", "field.wav", "-o", "turned-field.wav"}, AngleOptions(Case.Angles)));
			RunOk(Joined({"decode", "turned-field.wav", "-o", "unturned-listener.wav"}, Decode));
			const FAudio Listener = ReadAudio(Path("turned-listener.wav"));
			const FAudio Field = ReadAudio(Path("unturned-listener.wav"));
			ASSERT_EQ(Listener.Samples.size(), Field.Samples.size());
			for (std::size_t Sample = 0; Sample < Field.Samples.size(); ++Sample)
			{
				ASSERT_NEAR(Listener.Samples[Sample], Field.Samples[Sample], 2e-5)
					<< Decoder << ", yaw " << Case.Angles.Yaw << " pitch " << Case.Angles.Pitch << " roll " << Case.Angles.Roll;
			}
			++NumCompared;
		}
	}
	EXPECT_EQ(NumCompared, 5 + 1);
}
