/*
 * Tests the two channel downmix functions: DownmixBuffer overwrites its destination,
 * DownmixAndSumIntoBuffer adds to it. Most tests run both on copies of the same prefill and
 * compare them with PlainMix, a scalar loop that defines the expected result. Source and
 * destination are interleaved by frame, and gains are laid out with one row per source channel.
 * FScopedCheckRecorder must exist before the calls whose reports it counts, and the error tests
 * also pin what happens to the destination after a report.
 */
#include "DSP/ChannelDownmix.h"

#include "Buffers.h"
#include "Memory/Memory.h"
#include "Assertions/CheckRecorder.h"
#include "RandomSamples.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
	using TestSupport::ToVector;

	// The mix of one frame and destination channel, summed in ascending source channel.
	float PlainMix(const AlignedFloatBuffer& Source, int NumSource, int NumDest, const AlignedFloatBuffer& Gains,
		int Frame, int Dest)
	{
		// Float addition is not associative, so the start at +0 and the ascending source order are
		// part of the expected result: another order could change the last bits.
		float Sum = 0.0f;
		for (int Src = 0; Src < NumSource; ++Src)
		{
			// From 8 to 2 channels, source 5 and destination 1 use the gain at 5 * 2 + 1 = 11.
			Sum += Source.GetData()[Frame * NumSource + Src] * Gains.GetData()[Src * NumDest + Dest];
		}
		return Sum;
	}

	// Must match the text of the checked expression exactly, since reports are counted by it.
	const char* const LengthCheck = "DestinationBuffer.Num() == NumFrames * NumDestChannels";
}

TEST(Downmix, WritesAndAddsTheMixOfEveryFrameBitForBit)
{
	// Every count of destination channels cut into vectors of four (and the last vector's every
	// fill), source counts around the 8 of a 7.1 block, and maps too wide for the padded table.
	int NumChecked = 0;
	for (int NumSource : {1, 3, 8, 16, 17})
	{
		for (int NumDest : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 16, 17})
		{
			// 19 is not a multiple of four, so three frames are left over after groups of four.
			constexpr int NumFrames = 19;
			const auto Source = TestSupport::RandomBuffer(NumSource * NumFrames, NumDest);
			const auto Gains = TestSupport::RandomBuffer(NumSource * NumDest, 100 + NumDest);
			const auto Prefill = TestSupport::RandomBuffer(NumFrames * NumDest, 200 + NumDest);

			FScopedCheckRecorder Recorder;
			AlignedFloatBuffer Written = Prefill;
			Audio::DownmixBuffer(NumSource, NumDest, Source, Written, Gains.GetData());
			AlignedFloatBuffer Summed = Prefill;
			Audio::DownmixAndSumIntoBuffer(NumSource, NumDest, Source, Summed, Gains.GetData());
			EXPECT_TRUE(Recorder.IsEmpty());

			for (int Frame = 0; Frame < NumFrames; ++Frame)
			{
				for (int Dest = 0; Dest < NumDest; ++Dest)
				{
					const float Mix = PlainMix(Source, NumSource, NumDest, Gains, Frame, Dest);
					const int Index = Frame * NumDest + Dest;
					// Bits are compared because == would take +0 and −0 as equal and would reject
					// two identical NaNs.
					ASSERT_EQ(std::bit_cast<uint32_t>(Written.GetData()[Index]), std::bit_cast<uint32_t>(Mix))
						<< NumSource << " to " << NumDest << ", frame " << Frame << ", channel " << Dest;
					// The finished mix is added to the old sample in one step. Accumulating the
					// products onto the old sample instead would round differently and fail here.
					ASSERT_EQ(std::bit_cast<uint32_t>(Summed.GetData()[Index]),
						std::bit_cast<uint32_t>(Prefill.GetData()[Index] + Mix))
						<< NumSource << " to " << NumDest << ", frame " << Frame << ", channel " << Dest;
				}
			}
			++NumChecked;
		}
	}
	// Confirms that the loops really ran all 60 pairs of source and destination counts.
	EXPECT_EQ(NumChecked, 5 * 12);
}

TEST(Downmix, ZeroProductsSumToPositiveZeroAndSpecialValuesReachTheirChannels)
{
	// A sum starts at +0, so products of −0 leave +0; an infinity or a NaN reaches exactly the
	// channels its source feeds, never a padded lane's neighbour.
	constexpr int NumSource = 8, NumDest = 2;
	AlignedFloatBuffer Source, Gains, Written;
	Source.AddZeroed(NumSource * 2);
	Gains.AddZeroed(NumSource * NumDest);
	Written.AddZeroed(2 * NumDest);
	for (int Src = 0; Src < NumSource; ++Src)
	{
		Source.GetData()[Src] = -1.0f;            // frame 0: every product −0 ...
		Gains.GetData()[Src * NumDest + 0] = 0.0f; // ... into channel 0
		Gains.GetData()[Src * NumDest + 1] = Src == 5 ? 1.0f : 0.0f;
	}
	Source.GetData()[NumSource + 5] = std::numeric_limits<float>::infinity(); // frame 1, source 5
	Audio::DownmixBuffer(NumSource, NumDest, Source, Written, Gains.GetData());
	// Frame 0, channel 0 sums eight products of −1 · 0 = −0 onto +0, which stays +0, whose bits
	// are all zero. Channel 1 receives −1 from source 5, the one source with gain 1.
	EXPECT_EQ(std::bit_cast<uint32_t>(Written.GetData()[0]), 0u);
	EXPECT_EQ(Written.GetData()[1], -1.0f);
	EXPECT_TRUE(std::isnan(Written.GetData()[2])); // infinity times 0 in channel 0
	EXPECT_EQ(Written.GetData()[3], std::numeric_limits<float>::infinity());
}

TEST(Downmix, TrailingPartialSourceFrameIsIgnored)
{
	// 29 samples make three whole frames of 8 with 5 left over, so a destination of 3 * 2 samples
	// is the right length and nothing may be reported.
	const auto Source = TestSupport::RandomBuffer(8 * 3 + 5, 1);
	const auto Gains = TestSupport::RandomBuffer(8 * 2, 2);
	AlignedFloatBuffer Dest;
	Dest.AddZeroed(3 * 2);
	FScopedCheckRecorder Recorder;
	Audio::DownmixBuffer(8, 2, Source, Dest, Gains.GetData());
	EXPECT_TRUE(Recorder.IsEmpty());
	// Sample 5 is frame 2, channel 1, the last one written.
	EXPECT_EQ(Dest.GetData()[5], PlainMix(Source, 8, 2, Gains, 2, 1));
}

TEST(Downmix, WrongDestinationLengthIsReportedAndOnlyWholeFramesThatFitAreMixed)
{
	constexpr int NumFrames = 5;
	const auto Source = TestSupport::RandomBuffer(8 * NumFrames, 3);
	const auto Gains = TestSupport::RandomBuffer(8 * 2, 4);
	// The right length is 10. The list has an empty buffer, lengths that cut a frame in half and
	// one that is too long.
	for (int DestLength : {0, 1, 3, 7, 14})
	{
		const auto Prefill = TestSupport::RandomBuffer(DestLength, 5);
		AlignedFloatBuffer Written = Prefill, Summed = Prefill;
		FScopedCheckRecorder Recorder;
		Audio::DownmixBuffer(8, 2, Source, Written, Gains.GetData());
		Audio::DownmixAndSumIntoBuffer(8, 2, Source, Summed, Gains.GetData());
		EXPECT_EQ(Recorder.Count(LengthCheck), 2) << DestLength;
		ASSERT_EQ(Written.Num(), DestLength); // never resized
		ASSERT_EQ(Summed.Num(), DestLength);
		// Length 7 holds three whole frames, so 6 samples are mixed and the seventh keeps its
		// value. Length 14 has room for seven frames but the source has five, so 10 are mixed and
		// 4 stay.
		const int Mixed = std::min(NumFrames, DestLength / 2) * 2;
		for (int Index = 0; Index < DestLength; ++Index)
		{
			const float Before = Prefill.GetData()[Index];
			// The mix is computed only inside the mixed range: with length 14, index 10 would mean
			// frame 5, past the end of Source.
			const float Mix = Index < Mixed ? PlainMix(Source, 8, 2, Gains, Index / 2, Index % 2) : 0.0f;
			EXPECT_EQ(Written.GetData()[Index], Index < Mixed ? Mix : Before) << DestLength << " #" << Index;
			EXPECT_EQ(Summed.GetData()[Index], Index < Mixed ? Before + Mix : Before) << DestLength << " #" << Index;
		}
	}
}

TEST(Downmix, BadCountsOrNoGainsMixNothing)
{
	const auto Source = TestSupport::RandomBuffer(16, 6);
	const auto Gains = TestSupport::RandomBuffer(16, 7);
	const struct { int NumSource, NumDest; const float* Gains; const char* Check; } Cases[] = {
		{0, 2, Gains.GetData(), "NumSourceChannels > 0"},
		{-8, 2, Gains.GetData(), "NumSourceChannels > 0"},
		{8, 0, Gains.GetData(), "NumDestChannels > 0"},
		{8, -2, Gains.GetData(), "NumDestChannels > 0"},
		{8, 2, nullptr, "Gains"},
	};
	for (const auto& Case : Cases)
	{
		const auto Prefill = TestSupport::RandomBuffer(4, 8);
		AlignedFloatBuffer Written = Prefill, Summed = Prefill;
		FScopedCheckRecorder Recorder;
		Audio::DownmixBuffer(Case.NumSource, Case.NumDest, Source, Written, Case.Gains);
		Audio::DownmixAndSumIntoBuffer(Case.NumSource, Case.NumDest, Source, Summed, Case.Gains);
		EXPECT_EQ(Recorder.Count(Case.Check), 2) << Case.Check;
		// A total of two, one per call, shows that the bad argument is the sole report and that
		// the length check does not fire as well.
		EXPECT_EQ(Recorder.GetReports().size(), 2u);
		// The two functions differ on bad input: the overwriting one clears the destination so no
		// old samples are left to be heard, the adding one leaves it alone.
		EXPECT_EQ(ToVector(Written), std::vector<float>(4, 0.0f)); // silence written
		EXPECT_EQ(ToVector(Summed), ToVector(Prefill));            // nothing added
	}
}

TEST(Downmix, AllocatesNothing)
{
	const auto Source = TestSupport::RandomBuffer(8 * 512, 9);
	const auto Gains = TestSupport::RandomBuffer(8 * 6, 10);
	AlignedFloatBuffer Dest;
	Dest.AddZeroed(6 * 512);
	// The buffers are built before counting starts, so the test measures just the two mixing
	// calls.
	FScopedAllocationCounter Counter;
	Audio::DownmixAndSumIntoBuffer(8, 6, Source, Dest, Gains.GetData());
	Audio::DownmixBuffer(8, 6, Source, Dest, Gains.GetData());
	EXPECT_EQ(Counter.Allocations(), 0u);
}
