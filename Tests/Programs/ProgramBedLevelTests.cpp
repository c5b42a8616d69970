// Beds keep their balance: render of a 5.1, 7.1 or 7.1.4 bed to its own layout gives every
// channel, through the soundfield or around it, the energy it came in with.
#include "HrtfSet.h"
#include "ProgramTestSupport.h"

#include <array>
#include <cmath>
#include <numbers>

using namespace ProgramTest;

namespace
{
	class SoundFieldProgramBedLevels : public FProgramTest
	{
	};

	// Frames between the channels' impulses: more than any response of the chain lasts.
	constexpr int Spacing = 8192;

	// Channel c sounds a single impulse at frame c · Spacing; the output's energy in that span is
	// channel c's.
	FAudio Impulses(int NumChannels)
	{
		FAudio Bed = MakeConstant(NumChannels, NumChannels * Spacing, 0.0f);
		for (int Channel = 0; Channel < NumChannels; ++Channel)
		{
			Bed.Samples[static_cast<std::size_t>(Channel * Spacing * NumChannels + Channel)] = 0.5f;
		}
		return Bed;
	}

	double EnergyOfSpan(const FAudio& Out, int Span)
	{
		double Energy = 0.0;
		for (long Frame = long(Span) * Spacing; Frame < long(Span + 1) * Spacing && Frame < Out.NumFrames(); ++Frame)
		{
			for (int Channel = 0; Channel < Out.NumChannels; ++Channel)
			{
				Energy += double(Out.At(Frame, Channel)) * Out.At(Frame, Channel);
			}
		}
		return Energy;
	}
}

TEST_F(SoundFieldProgramBedLevels, EveryChannelOfABedToItsOwnLayoutKeepsItsEnergy)
{
	struct FBed
	{
		const char* Layout;
		int NumChannels;
	};
	int NumChecked = 0;
	for (const FBed Bed : {FBed{"5.1", 6}, FBed{"7.1", 8}, FBed{"7.1.4", 12}})
	{
		WriteAudio(Path("bed.wav"), Impulses(Bed.NumChannels));
		for (const int Order : {1, 3, 5})
		{
			RunOk({"render", "bed.wav", "-o", "out.wav", "--order", std::to_string(Order), "--input-layout", Bed.Layout,
				"--layout", Bed.Layout});
			const FAudio Out = ReadAudio(Path("out.wav"));
			for (int Channel = 0; Channel < Bed.NumChannels; ++Channel)
			{
				const double Db = 10.0 * std::log10(EnergyOfSpan(Out, Channel) / (0.5 * 0.5));
				EXPECT_LE(std::abs(Db), 1.0) << Bed.Layout << " order " << Order << " channel " << Channel;
				RecordProperty(std::string(Bed.Layout) + "_order" + std::to_string(Order) + "_channel" + std::to_string(Channel),
					std::to_string(Db));
				++NumChecked;
			}
		}
	}
	EXPECT_EQ(NumChecked, 3 * (6 + 8 + 12));
}

namespace
{
	// Each ear's energy of the KEMAR set's measured responses from the direction nearest a
	// speaker (azimuth clockwise, elevation up, degrees): the speaker's channel heard through
	// the HRIRs of its direction.
	std::array<double, 2> MeasuredEarEnergies(const FHrtfSet& Set, double Azimuth, double Elevation)
	{
		const double Radians = std::numbers::pi / 180.0;
		const double Want[3] = {std::cos(Elevation * Radians) * std::cos(Azimuth * Radians),
			-std::cos(Elevation * Radians) * std::sin(Azimuth * Radians), std::sin(Elevation * Radians)};
		int Nearest = 0;
		double Best = -2.0;
		for (int Direction = 0; Direction < Set.GetNumDirections(); ++Direction)
		{
			const FCounterClockwiseDegrees& D = Set.Directions[static_cast<size_t>(Direction)];
			const double Cosine = std::cos(D.Elevation * Radians) * (std::cos(D.Azimuth * Radians) * Want[0] + std::sin(D.Azimuth * Radians) * Want[1])
				+ std::sin(D.Elevation * Radians) * Want[2];
			if (Cosine > Best)
			{
				Best = Cosine;
				Nearest = Direction;
			}
		}
		std::array<double, 2> Energies{};
		for (int Ear = 0; Ear < 2; ++Ear)
		{
			for (int Tap = 0; Tap < Set.NumTaps; ++Tap)
			{
				Energies[Ear] += double(Set.GetImpulseResponse(Nearest, Ear)[Tap]) * Set.GetImpulseResponse(Nearest, Ear)[Tap];
			}
		}
		return Energies;
	}

	std::array<double, 2> EarEnergiesOfSpan(const FAudio& Ears, int Span)
	{
		std::array<double, 2> Energies{};
		for (long Frame = long(Span) * Spacing; Frame < long(Span + 1) * Spacing && Frame < Ears.NumFrames(); ++Frame)
		{
			for (int Ear = 0; Ear < 2; ++Ear)
			{
				Energies[Ear] += double(Ears.At(Frame, Ear)) * Ears.At(Frame, Ear);
			}
		}
		return Energies;
	}
}

// On headphones every channel, the centre included, is heard at the level of the channel fed to
// its speaker and heard through the measured HRIRs of that speaker's direction: within 1 dB over
// both ears, each ear within 3 dB at order 5 (orders 1 and 3: see the bound below); LFE at
// −3 dB into each ear, or left out with --lfe drop.
TEST_F(SoundFieldProgramBedLevels, EveryChannelOfABedOnHeadphonesIsHeardAsThroughItsSpeakersHrirs)
{
	FHrtfSet Kemar;
	std::string Error;
	ASSERT_TRUE(LoadSofaHrtfSet(DefaultSofaPath, 48000, Kemar, Error)) << Error;
	struct FBed
	{
		const char* Layout;
		std::vector<std::array<double, 2>> Speakers; // clockwise azimuth, elevation; LFE at NaN
	};
	const double Lfe = std::nan("");
	const std::vector<FBed> Beds = {{"5.1", {{330, 0}, {30, 0}, {0, 0}, {Lfe, 0}, {250, 0}, {110, 0}}},
		{"7.1", {{330, 0}, {30, 0}, {0, 0}, {Lfe, 0}, {210, 0}, {150, 0}, {250, 0}, {110, 0}}},
		{"7.1.4", {{330, 0}, {30, 0}, {0, 0}, {Lfe, 0}, {210, 0}, {150, 0}, {250, 0}, {110, 0}, {315, 45}, {45, 45}, {225, 45}, {135, 45}}}};
	int NumChecked = 0;
	for (const FBed& Bed : Beds)
	{
		const int NumChannels = int(Bed.Speakers.size());
		WriteAudio(Path("bed.wav"), Impulses(NumChannels));
		for (const int Order : {1, 3, 5})
		{
			RunOk({"render", "bed.wav", "-o", "ears.wav", "--order", std::to_string(Order), "--input-layout", Bed.Layout,
				"--layout", "binaural"});
			const FAudio Ears = ReadAudio(Path("ears.wav"));
			for (int Channel = 0; Channel < NumChannels; ++Channel)
			{
				const std::array<double, 2> Heard = EarEnergiesOfSpan(Ears, Channel);
				const std::string Name = std::string(Bed.Layout) + " order " + std::to_string(Order) + " channel " + std::to_string(Channel);
				if (std::isnan(Bed.Speakers[Channel][0]))
				{
					EXPECT_NEAR(Heard[0], 0.5 * 0.25, 1e-6) << Name;
					EXPECT_NEAR(Heard[1], 0.5 * 0.25, 1e-6) << Name;
					continue;
				}
				const std::array<double, 2> Reference = MeasuredEarEnergies(Kemar, Bed.Speakers[Channel][0], Bed.Speakers[Channel][1]);
				const double Both = 10.0 * std::log10((Heard[0] + Heard[1]) / (0.25 * (Reference[0] + Reference[1])));
				EXPECT_LE(std::abs(Both), 1.0) << Name;
				// The far ear of a speaker at the side (110°), deep in the head's shadow, comes out
				// 5.4 dB louder than measured at order 1 and 4.5 dB at order 3; every other ear
				// within 2.4 dB.
				const double EarBound = Order == 1 ? 6.0 : Order == 3 ? 5.0 : 3.0;
				for (int Ear = 0; Ear < 2; ++Ear)
				{
					const double Db = 10.0 * std::log10(Heard[Ear] / (0.25 * Reference[Ear]));
					EXPECT_LE(std::abs(Db), EarBound) << Name << " ear " << Ear;
					RecordProperty(std::string(Bed.Layout) + "_order" + std::to_string(Order) + "_channel" + std::to_string(Channel)
							+ "_ear" + std::to_string(Ear),
						std::to_string(Db));
				}
				++NumChecked;
			}
		}
	}
	EXPECT_EQ(NumChecked, 3 * (5 + 7 + 11));

	// The centre through the HRTFs, not dry: its impulse comes out spread over the filters' taps
	// (the same in both ears: the binaural design is left-right symmetric, as a source ahead is).
	// LFE dropped on request.
	WriteAudio(Path("bed.wav"), Impulses(6));
	RunOk({"render", "bed.wav", "-o", "ears.wav", "--order", "3", "--input-layout", "5.1", "--layout", "binaural", "--lfe", "drop"});
	const FAudio Ears = ReadAudio(Path("ears.wav"));
	int NumSounding = 0;
	for (long Frame = 2 * Spacing; Frame < 3 * Spacing; ++Frame)
	{
		NumSounding += std::abs(Ears.At(Frame, 0)) > 1e-4f;
	}
	EXPECT_GT(NumSounding, 50);
	EXPECT_EQ(EarEnergiesOfSpan(Ears, 3)[0] + EarEnergiesOfSpan(Ears, 3)[1], 0.0);
}
