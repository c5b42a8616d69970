// Bad input to the source mixer: each bad source gets one report and leaves the others as they
// would be without it; bad calls are refused with the bus untouched.
#include "AmbisonicsSourceMixer.h"
#include "Assertions/CheckRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace SoundFieldRendering;

namespace
{
	// Compares whole buses bit for bit to show that a rejected source does not disturb its
	// neighbours, and counts recorded reports to show that each fault is announced once.
	// MixWithSecond runs a good block and then a second one with a single change; its run with
	// source 1 left out is the reference for the runs with a bad source. The last two tests call
	// Mix and Prepare directly with one bad argument or setting at a time and expect false. A bad
	// source, by contrast, still lets Mix return true.
	constexpr float SampleRate = 48000.0f;
	// N is (Order + 1)² = 9, the number of interleaved channels in a bus frame.
	constexpr int Order = 2, N = 9, Frames = 48;
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	const float Infinity = std::numeric_limits<float>::infinity();

	struct FTwoBlocks
	{
		std::vector<float> Bus; // both blocks, one after the other
		// Counts the second block only, since the recorder is created after the first has been
		// mixed.
		int NumReports = 0;
	};

	// Three sources over two blocks; source 1's parameters in the second block are Bad's.
	FTwoBlocks MixWithSecond(const FAmbisonicsSourceParameters* Bad, bool bLeaveOut, int Slot = 1)
	{
		FAmbisonicsDistanceModel Model;
		// Air absorption brings filters into the mix, so the comparison also covers what they
		// carry from block to block.
		Model.bAirAbsorption = true;
		FAmbisonicsSourceMixer Mixer;
		EXPECT_TRUE(Mixer.Prepare(3, Order, Frames, SampleRate, Model));
		std::vector<float> Samples(Frames);
		for (int Frame = 0; Frame < Frames; ++Frame)
		{
			Samples[Frame] = std::sin(0.3f * Frame);
		}
		std::vector<FAmbisonicsSourceBlock> Sources(3);
		for (int Index = 0; Index < 3; ++Index)
		{
			Sources[Index].Slot = Index;
			Sources[Index].Samples = Samples.data();
			Sources[Index].Parameters.Direction.Azimuth = 50.0f * Index;
			Sources[Index].Parameters.Distance = 2.0f + Index;
			Sources[Index].Parameters.bNearField = Index == 2;
		}
		FTwoBlocks Result;
		Result.Bus.assign(2 * Frames * N, 0.0f);
		// All three sources are good here, which gives each slot gains and filter history before
		// the fault arrives.
		EXPECT_TRUE(Mixer.Mix(Sources.data(), 3, Frames, Result.Bus.data()));
		if (Bad)
		{
			Sources[1].Parameters = *Bad;
		}
		Sources[1].Slot = Slot;
		FScopedCheckRecorder Recorder;
		if (bLeaveOut)
		{
			// Sources 0 and 2 keep their order, so the floats are summed in the same sequence as
			// in the full call and exact equality can be asked for.
			const FAmbisonicsSourceBlock Kept[] = {Sources[0], Sources[2]};
			EXPECT_TRUE(Mixer.Mix(Kept, 2, Frames, Result.Bus.data() + Frames * N));
		}
		else
		{
			EXPECT_TRUE(Mixer.Mix(Sources.data(), 3, Frames, Result.Bus.data() + Frames * N));
		}
		Result.NumReports = int(Recorder.GetReports().size());
		return Result;
	}

	TEST(SourceMixerBadInput, ABadSourceIsSilentForTheBlockWithOneReport)
	{
		FAmbisonicsSourceParameters Good;
		// Azimuth and distance match what source 1 has in the first block (50 * 1 and 2 + 1), so
		// the fault is not mixed up with a move.
		Good.Direction.Azimuth = 50.0f;
		Good.Distance = 3.0f;
		std::vector<FAmbisonicsSourceParameters> Bad(9, Good);
		Bad[0].Direction.Azimuth = NaN;
		Bad[1].Direction.Elevation = Infinity;
		Bad[2].Gain = NaN;
		Bad[3].Gain = -Infinity;
		Bad[4].Spread = NaN;
		Bad[5].Distance = NaN;
		Bad[6].Distance = Infinity;
		Bad[7].Distance = -1.0f;
		Bad[8].Distance = -0.001f;
		// What the others give with source 1 gone in one step, its filters left as they were.
		const FTwoBlocks Expected = MixWithSecond(nullptr, true);
		for (size_t Index = 0; Index < Bad.size(); ++Index)
		{
			const FTwoBlocks Actual = MixWithSecond(&Bad[Index], false);
			EXPECT_EQ(Actual.NumReports, 1) << "case " << Index;
			// NaN compares unequal even to itself, so a single NaN leaking into the bus fails
			// this.
			EXPECT_EQ(Actual.Bus, Expected.Bus) << "case " << Index;
		}
	}

	TEST(SourceMixerBadInput, SlotsOutsideTheCapacityOrGivenTwiceAreIgnoredWithOneReport)
	{
		const FTwoBlocks Expected = MixWithSecond(nullptr, true);
		// The capacity is 3, so -1, 3 and 1000 lie outside it, while 0 and 2 are already taken by
		// the other sources.
		for (const int Slot : {-1, 3, 1000, 0, 2})
		{
			const FTwoBlocks Actual = MixWithSecond(nullptr, false, Slot);
			EXPECT_EQ(Actual.NumReports, 1) << "slot " << Slot;
			// With a slot given twice the bus depends on which of the two sources is kept, so only
			// the report is checked.
			if (Slot != 0 && Slot != 2)
			{
				EXPECT_EQ(Actual.Bus, Expected.Bus) << "slot " << Slot;
			}
		}
	}

	TEST(SourceMixerBadInput, BadCallsAreRefusedWithTheBusUntouched)
	{
		FAmbisonicsSourceMixer Mixer;
		// A value other than zero shows up clearing the bus as well as adding to it.
		std::vector<float> Bus(Frames * N, 0.25f);
		const std::vector<float> Samples(Frames, 1.0f);
		// Five real entries against a capacity of 4, so the call with too many sources is wrong in
		// its count alone.
		std::vector<FAmbisonicsSourceBlock> Sources(5);
		for (int Index = 0; Index < 5; ++Index)
		{
			Sources[Index].Slot = Index;
			Sources[Index].Samples = Samples.data();
		}
		{
			FScopedCheckRecorder Recorder;
			EXPECT_FALSE(Mixer.Mix(Sources.data(), 1, Frames, Bus.data())) << "unprepared";
			EXPECT_EQ(Recorder.GetReports().size(), 1u);
		}
		// Fatal on failure, because the calls below would otherwise be refused merely for want of
		// preparation.
		ASSERT_TRUE(Mixer.Prepare(4, Order, Frames, SampleRate, FAmbisonicsDistanceModel{}));
		struct FCall
		{
			const FAmbisonicsSourceBlock* Sources;
			int NumSources, NumFrames;
			float* Bus;
		} Calls[] = {{Sources.data(), 5, Frames, Bus.data()}, {Sources.data(), -1, Frames, Bus.data()},
			{nullptr, 2, Frames, Bus.data()}, {Sources.data(), 2, Frames + 1, Bus.data()},
			{Sources.data(), 2, -1, Bus.data()}, {Sources.data(), 2, Frames, nullptr}};
		// Samples holds just Frames values, so the call with Frames + 1 has to be refused before
		// any sample is read.
		for (const FCall& Call : Calls)
		{
			FScopedCheckRecorder Recorder;
			EXPECT_FALSE(Mixer.Mix(Call.Sources, Call.NumSources, Call.NumFrames, Call.Bus));
			EXPECT_EQ(Recorder.GetReports().size(), 1u);
			for (float X : Bus)
			{
				ASSERT_EQ(X, 0.25f);
			}
		}
	}

	TEST(SourceMixerBadInput, BadPreparesAreRefused)
	{
		FAmbisonicsDistanceModel Good;
		// Each copy gets one bad setting, so a refusal can be put down to that setting.
		std::vector<FAmbisonicsDistanceModel> Models(7, Good);
		Models[0].ReferenceDistance = 0.0f;
		Models[1].MaximumDistance = 0.5f;
		Models[2].Rolloff = -1.0f;
		Models[3].NearFieldRadius = 0.0f;
		Models[4].ReferenceDistance = NaN;
		Models[5].MaximumDistance = Infinity;
		Models[6].Curve = EAmbisonicsDistanceCurve(9);
		FAmbisonicsSourceMixer Mixer;
		for (const FAmbisonicsDistanceModel& Model : Models)
		{
			FScopedCheckRecorder Recorder;
			EXPECT_FALSE(Mixer.Prepare(4, 3, 256, SampleRate, Model));
			EXPECT_EQ(Recorder.GetReports().size(), 1u);
		}
		const struct
		{
			int Sources, Order, Frames;
			float Rate;
		} Calls[] = {{0, 3, 256, SampleRate}, {4, 6, 256, SampleRate}, {4, -1, 256, SampleRate}, {4, 3, 0, SampleRate},
			{4, 3, 256, 0.0f}, {4, 3, 256, NaN}, {1 << 20, 3, 1 << 20, SampleRate}};
		// The last call asks for 2^20 sources of 2^20 frames; their product, 2^40, does not fit a
		// 32-bit int.
		for (const auto& Call : Calls)
		{
			FScopedCheckRecorder Recorder;
			EXPECT_FALSE(Mixer.Prepare(Call.Sources, Call.Order, Call.Frames, Call.Rate, Good));
			EXPECT_EQ(Recorder.GetReports().size(), 1u);
			// Zero channels shows that none of the refused calls left the mixer partly prepared.
			EXPECT_EQ(Mixer.GetNumChannels(), 0);
		}
	}
}
