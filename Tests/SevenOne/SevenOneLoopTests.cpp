/*
 * Pins the exact float results of the decoder loops that add gain-weighted input channels into an
 * output of eight floats a frame. Random data at several channel counts is compared bit for bit
 * with a plain reference, and hand-picked inputs then show where rounding happens, so a rewrite
 * that sums in another order or precision fails. The loops add to what the output already holds,
 * so its starting contents are part of each expected result.
 */
#include "SoundFieldDecoder.h"

#include "SevenOneTestSupport.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace
{
	void RunLoop(int NumAmbiChannels, int NumFrames, const float* Input, float* Gains, float* Output)
	{
		// Four is itself a multiple of four, so it has to be tested before the remainder. After
		// it, 16 and 36 go to the odd loop, while 9 and 25 leave a remainder of one and go to the
		// even loop.
		if (NumAmbiChannels == 4)
		{
			FSoundFieldDecoder::FirstOrderToSevenOneLoop(NumFrames, 2, Input, 4, Gains, Output);
		}
		else if (NumAmbiChannels % 4 == 0)
		{
			FSoundFieldDecoder::OddOrderToSevenOneLoop(NumFrames, 2, Input, NumAmbiChannels, Gains, Output);
		}
		else
		{
			FSoundFieldDecoder::EvenOrderToSevenOneLoop(NumFrames, 2, Input, NumAmbiChannels, Gains, Output);
		}
	}
}

TEST(SevenOneLoops, AddTheDecodeOfEveryOrderIntoTheOutput)
{
	for (int NumAmbiChannels : AmbiChannelCounts)
	{
		constexpr int NumFrames = 29;
		const auto Input = RandomSamples(NumFrames * NumAmbiChannels, NumAmbiChannels);
		auto Gains = RandomSamples(8 * NumAmbiChannels, 50 + NumAmbiChannels);
		auto Actual = RandomSamples(NumFrames * 8, 90 + NumAmbiChannels);
		// Copied before the loop runs, so both sides add onto the same random start and a loop
		// that overwrote the output would show.
		auto Expected = Actual;
		RunLoop(NumAmbiChannels, NumFrames, Input.data(), Gains.data(), Actual.data());
		Reference::AddToSevenOne(NumFrames, Input.data(), NumAmbiChannels, Gains.data(), Expected.data(),
			NumAmbiChannels % 4 == 1);
		EXPECT_EQ(CountDifferentBits(Actual, Expected), 0) << NumAmbiChannels;
	}
}

TEST(SevenOneLoops, FirstOrderLoopOnSilenceIsTheSteadyDecode)
{
	constexpr int NumFrames = 17;
	const auto Input = RandomSamples(NumFrames * 4, 1);
	FSoundFieldDecoder Decoder;
	auto Gains = ToVector(Decoder.VirtualSpeakerGains);
	std::vector<float> Output(NumFrames * 8, 0.0f);
	FSoundFieldDecoder::FirstOrderToSevenOneLoop(NumFrames, 8, Input.data(), 4, Gains.data(), Output.data());
	// Equal values; only the sign of a zero may differ, since adding −0 into +0 gives +0.
	EXPECT_EQ(Output, Reference::SteadySevenOne(Input, 4, NumFrames, Gains));
}

TEST(SevenOneLoops, GroupRoundingAndTheSinglePrecisionLastChannelAreObservable)
{
	{
		// One group summed in double, then added to the output: −1 + (1 + 2^-40) keeps 2^-40.
		const float Input[4] = {1.0f, 0x1p-40f, 0.0f, 0.0f};
		// Had the group been rounded to float before the addition, 1 + 2^-40 would become 1 and
		// the output 0.
		std::vector<float> Gains(32, 1.0f);
		std::vector<float> Output(8, -1.0f);
		FSoundFieldDecoder::FirstOrderToSevenOneLoop(1, 8, Input, 4, Gains.data(), Output.data());
		EXPECT_EQ(Output[0], 0x1p-40f);
	}
	{
		// Rounded after each group of four: 1 + 2^-24 → 1, twice.
		float Input[16] = {1.0f, 0x1p-24f, 0.0f, 0.0f, 0x1p-24f};
		std::vector<float> Gains(8 * 16, 0.0f);
		// Input 1 and gain 1 put 2^-24 in the first group, input 4 and gain 4 put it in the
		// second. One double sum over both groups would reach 1 + 2^-23, which a float can hold,
		// and the test would fail.
		Gains[0] = Gains[1] = Gains[4] = 1.0f;
		std::vector<float> Output(8, 0.0f);
		FSoundFieldDecoder::OddOrderToSevenOneLoop(1, 8, Input, 16, Gains.data(), Output.data());
		EXPECT_EQ(Output[0], 1.0f);
	}
	{
		// The last channel's product rounds to float before it is added.
		float Input[9] = {};
		Input[8] = 1.0f + 0x1p-12f;
		std::vector<float> Gains(8 * 9, 0.0f);
		// The exact product is 1 + 2^-11 + 2^-24. Rounding to float drops the 2^-24, a tie that
		// goes to even, so adding −1 leaves 2^-11; an unrounded product would leave 2^-11 + 2^-24.
		Gains[8] = 1.0f + 0x1p-12f;
		std::vector<float> Output(8, -1.0f);
		FSoundFieldDecoder::EvenOrderToSevenOneLoop(1, 8, Input, 9, Gains.data(), Output.data());
		EXPECT_EQ(Output[0], 0x1p-11f);
	}
}

TEST(SevenOneLoops, DoNothingForEmptyCounts)
{
	const std::vector<float> Input(36, 1.0f);
	std::vector<float> Gains(8 * 36, 1.0f);
	const std::vector<float> Prefill(8, 3.0f);
	const struct { int NumFrames, NumAmbi; } Cases[] = {{0, 9}, {-2, 9}, {1, 0}, {1, -9}};
	for (const auto& Case : Cases)
	{
		auto Odd = Prefill, Even = Prefill, First = Prefill;
		FSoundFieldDecoder::OddOrderToSevenOneLoop(Case.NumFrames, 8, Input.data(), Case.NumAmbi, Gains.data(), Odd.data());
		FSoundFieldDecoder::EvenOrderToSevenOneLoop(Case.NumFrames, 8, Input.data(), Case.NumAmbi, Gains.data(), Even.data());
		EXPECT_EQ(Odd, Prefill);
		EXPECT_EQ(Even, Prefill);
		// This loop is always given four channels here, so the cases with one frame would really
		// add to the output and are left out.
		if (Case.NumFrames <= 0)
		{
			FSoundFieldDecoder::FirstOrderToSevenOneLoop(Case.NumFrames, 8, Input.data(), 4, Gains.data(), First.data());
			EXPECT_EQ(First, Prefill);
		}
	}
}
