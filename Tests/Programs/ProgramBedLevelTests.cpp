// Beds keep their balance: render of a 5.1, 7.1 or 7.1.4 bed to its own layout gives every
// channel, through the soundfield or around it, the energy it came in with.
#include "ProgramTestSupport.h"

#include <cmath>

using namespace ProgramTest;

namespace
{
	class SoundFieldProgramBedLevels : public FProgramTest
	{
	};

	// Frames between the channels' impulses: more than any response of the chain lasts.
	constexpr int Spacing = 4096;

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
