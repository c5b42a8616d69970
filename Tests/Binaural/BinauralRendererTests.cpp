// The renderer against the convolution sum: every block size, partition, swap and reset.
#include "BinauralRenderer.h"
#include "BinauralTestSupport.h"
#include "PartitionedConvolver.h"
#include "Memory/Memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <ostream>

namespace
{
	using namespace BinauralTest;

	// Runs Input through Renderer in blocks cycling through BlockSizes; output frames as written.
	std::vector<float> Render(FBinauralRenderer& Renderer, const std::vector<float>& Input, const std::vector<int32>& BlockSizes)
	{
		// The channel count comes from the renderer, so it must be prepared: an unprepared one
		// reports 0 channels and the next line would divide by zero.
		const int32 NumChannels = Renderer.GetNumChannels();
		const int32 NumFrames = static_cast<int32>(Input.size()) / NumChannels;
		std::vector<float> Output(2 * static_cast<std::size_t>(NumFrames));
		int32 Done = 0;
		for (std::size_t Block = 0; Done < NumFrames; ++Block)
		{
			// Sizes {17, 100, 3} give blocks of 17, 100, 3, 17 and so on, the last one cut to the
			// frames that remain. A size of 0 alone would never finish.
			const int32 Count = std::min(BlockSizes[Block % BlockSizes.size()], NumFrames - Done);
			Renderer.Process(Input.data() + static_cast<std::size_t>(Done) * NumChannels, Output.data() + 2 * static_cast<std::size_t>(Done), Count);
			Done += Count;
		}
		return Output;
	}

	// Largest difference between the output and the reference delayed by the latency.
	double LargestError(const std::vector<float>& Output, const std::vector<double>& Reference, int32 Latency)
	{
		double Largest = 0.0;
		for (std::size_t Sample = 0; Sample < Output.size(); ++Sample)
		{
			// The latency is in frames and the samples are stereo, hence the factor 2. The index
			// is signed because it starts below zero: with a latency of 64 the first 128 samples
			// have no source and must be silent.
			const std::ptrdiff_t Source = static_cast<std::ptrdiff_t>(Sample) - 2 * Latency;
			const double Expected = Source >= 0 ? Reference[Source] : 0.0;
			Largest = std::max(Largest, std::abs(Output[Sample] - Expected));
		}
		return Largest;
	}

	struct FConvolutionCase
	{
		int32 Order;
		int32 NumTaps;
		int32 PartitionFrames;
		std::vector<int32> BlockSizes;
		int32 LatencyFrames; // the largest power of two not above the partition
		bool bMirrored = false; // filters of a symmetric set, whose ears share their sums
	};

	// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must
	// stay in the namespace of FConvolutionCase.
	void PrintTo(const FConvolutionCase& Case, std::ostream* Stream)
	{
		*Stream << "order " << Case.Order << ", " << Case.NumTaps << " taps, partition " << Case.PartitionFrames
				<< (Case.bMirrored ? ", mirrored" : "");
	}

	// Holds no state; it only carries the parameter type for TEST_P.
	class RendererConvolution : public testing::TestWithParam<FConvolutionCase>
	{
	};

	TEST_P(RendererConvolution, EqualsTheConvolutionSumDelayedByOnePartition)
	{
		const FConvolutionCase& Case = GetParam();
		const FBinauralFilters Random = RandomFilters(Case.Order, Case.NumTaps, 7);
		const FBinauralFilters Filters = Case.bMirrored ? MirroredFilters(Random) : Random;
		// Long enough for the filter's full length to pass several times and for several
		// partitions to go through. The first case gives 3 · 40 + 5 · 16 + 13 = 213 frames, which
		// is 13 partitions of 16 and 5 frames over, so the stream also ends inside a partition.
		const int32 NumFrames = 3 * Case.NumTaps + 5 * Case.PartitionFrames + 13;
		const std::vector<float> Input = RandomSignal(static_cast<std::size_t>(NumFrames) * Filters.GetNumChannels(), 8);

		FBinauralRenderer Renderer;
		std::string Error;
		ASSERT_TRUE(Renderer.Prepare(Filters, Case.PartitionFrames, Error)) << Error;
		// A partition of 96 frames is expected to run with a latency of 64, so the reference is
		// shifted by the case's latency and not by the partition asked for.
		EXPECT_EQ(Renderer.GetLatencyFrames(), Case.LatencyFrames);
		const std::vector<float> Output = Render(Renderer, Input, Case.BlockSizes);
		const std::vector<double> Reference = ConvolveDirectly(Filters, Input);
		// Each output sums channels × taps products of size ≤ 1/taps: float transforms keep
		// the error near 1e-6 of that.
		EXPECT_LT(LargestError(Output, Reference, Case.LatencyFrames), 2e-5 * Filters.GetNumChannels());
	}

	// The cases cover single frames, blocks equal to the partition, blocks longer than it, sizes
	// that never line up with it, a filter of 10 taps in a partition of 512, and a partition that
	// is no power of two. The mirrored ones repeat earlier settings so that the shared sums meet
	// the same reference.
	INSTANTIATE_TEST_SUITE_P(Cases, RendererConvolution,
		testing::Values(FConvolutionCase{1, 40, 16, {1}, 16}, FConvolutionCase{1, 300, 64, {17, 100, 3}, 64},
			FConvolutionCase{2, 64, 64, {64}, 64}, FConvolutionCase{3, 557, 256, {256}, 256},
			FConvolutionCase{3, 1024, 256, {1000, 7}, 256}, FConvolutionCase{5, 200, 96, {37}, 64},
			FConvolutionCase{4, 10, 512, {511, 2}, 512}, FConvolutionCase{1, 300, 64, {17, 100, 3}, 64, true},
			FConvolutionCase{3, 1024, 256, {256}, 256, true}, FConvolutionCase{5, 200, 96, {37}, 64, true}),
		[](const testing::TestParamInfo<FConvolutionCase>& Info) {
			// Test names must be unique and hold only letters, digits and underscores. Only the
			// first block size enters the name, so two cases that differ just in later sizes would
			// clash.
			return "order" + std::to_string(Info.param.Order) + "_taps" + std::to_string(Info.param.NumTaps) + "_partition"
				+ std::to_string(Info.param.PartitionFrames) + "_blocks" + std::to_string(Info.param.BlockSizes.front())
				+ (Info.param.bMirrored ? "_mirrored" : "");
		});

	TEST(PartitionedConvolver, FiltersOfASymmetricSetShareTheirSums)
	{
		const FBinauralFilters Mirrored = MirroredFilters(RandomFilters(3, 100, 4));
		FBinauralFilters Nearly = Mirrored; // off the mirror by a ten-thousandth of a tap
		// The relative part scales with the tap and the absolute part changes even a tap of zero.
		// So small a difference must still turn sharing off, or one ear would get sums that are
		// slightly wrong.
		Nearly.Taps[Nearly.Taps.size() - 3] += 1e-4f * Nearly.Taps[Nearly.Taps.size() - 3] + 1e-6f;
		FPartitionedConvolver Convolver;
		ASSERT_TRUE(Convolver.Prepare(16, 64, 100));
		// The same convolver is loaded three times, so sharing has to be decided anew at each
		// load: it must be dropped again once filters arrive that are not mirrored.
		Convolver.LoadFilters(Mirrored, false);
		EXPECT_TRUE(Convolver.SharesSums());
		Convolver.LoadFilters(RandomFilters(3, 100, 4), false);
		EXPECT_FALSE(Convolver.SharesSums());
		Convolver.LoadFilters(Nearly, false);
		EXPECT_FALSE(Convolver.SharesSums());
	}

	TEST(BinauralRenderer, SwappedFiltersCrossfadeOverOnePartition)
	{
		constexpr int32 Partition = 64;
		const FBinauralFilters Before = RandomFilters(2, 150, 1);
		const FBinauralFilters After = RandomFilters(2, 90, 2);
		constexpr int32 SwapBlock = 5;
		constexpr int32 NumBlocks = 12;
		const std::vector<float> Input = RandomSignal(static_cast<std::size_t>(NumBlocks) * Partition * 9, 3);
		// Both references convolve the whole input. The new filters are therefore expected to act
		// on input from before the swap as well, not to start from silence.
		const std::vector<double> Old = ConvolveDirectly(Before, Input);
		const std::vector<double> New = ConvolveDirectly(After, Input);

		FBinauralRenderer Renderer;
		std::string Error;
		ASSERT_TRUE(Renderer.Prepare(Before, Partition, Error)) << Error;
		std::vector<float> Output(2 * static_cast<std::size_t>(NumBlocks) * Partition);
		for (int32 Block = 0; Block < NumBlocks; ++Block)
		{
			if (Block == SwapBlock)
			{
				// The swap comes before the block is processed, so the fade falls on that block's
				// input. The new filters have 90 taps where the renderer was prepared with 150:
				// fewer are accepted.
				ASSERT_TRUE(Renderer.SwapFilters(After));
			}
			Renderer.Process(Input.data() + static_cast<std::size_t>(Block) * Partition * 9, Output.data() + 2 * static_cast<std::size_t>(Block) * Partition, Partition);
		}
		// The partition taken in the swap's block is the crossfade; it comes out one block later.
		double Largest = 0.0;
		// The first partition of output is only latency and has no source frame, so the comparison
		// begins after it.
		for (int32 Frame = Partition; Frame < NumBlocks * Partition; ++Frame)
		{
			const int32 Source = Frame - Partition;
			const int32 Block = Source / Partition;
			// The weight of the new filters rises linearly across block 5, input frames 320 to
			// 383: 1/64 at the first, 64/64 at the last. Those frames are heard at output frames
			// 384 to 447.
			const double In = Block < SwapBlock ? 0.0 : Block > SwapBlock ? 1.0 : (Source % Partition + 1) / static_cast<double>(Partition);
			for (int32 Ear = 0; Ear < 2; ++Ear)
			{
				const double Expected = (1.0 - In) * Old[2 * Source + Ear] + In * New[2 * Source + Ear];
				Largest = std::max(Largest, std::abs(Output[2 * Frame + Ear] - Expected));
			}
		}
		EXPECT_LT(Largest, 1e-4);
	}

	TEST(BinauralRenderer, RefusesFiltersThatDoNotFit)
	{
		FBinauralRenderer Renderer;
		std::string Error;
		// The swaps below are judged against what was prepared here: order 3, at most 256 taps,
		// and the sample rate of these filters. Each refused set breaks one of these or lacks a
		// tap.
		ASSERT_TRUE(Renderer.Prepare(RandomFilters(3, 256, 1), 128, Error));
		EXPECT_FALSE(Renderer.SwapFilters(RandomFilters(2, 256, 1)));
		EXPECT_FALSE(Renderer.SwapFilters(RandomFilters(3, 257, 1)));
		FBinauralFilters OtherRate = RandomFilters(3, 100, 1);
		OtherRate.SampleRate = 44100;
		EXPECT_FALSE(Renderer.SwapFilters(OtherRate));
		FBinauralFilters Short = RandomFilters(3, 100, 1);
		Short.Taps.pop_back();
		EXPECT_FALSE(Renderer.SwapFilters(Short));
		// Exactly the prepared length is still accepted, and the earlier refusals have not left
		// the renderer refusing everything.
		EXPECT_TRUE(Renderer.SwapFilters(RandomFilters(3, 256, 2)));
	}

	// Takes the filters by value, so the caller's set stays unchanged and can be spoiled again at
	// another tap.
	FBinauralFilters WithTap(FBinauralFilters Filters, std::size_t Index, float Value)
	{
		Filters.Taps[Index] = Value;
		return Filters;
	}

	TEST(BinauralRenderer, NonFiniteFiltersAreRefusedAndTheRendererGoesOnAsItWas)
	{
		const FBinauralFilters Filters = RandomFilters(2, 200, 7);
		const std::vector<float> Input = RandomSignal(9 * 1024, 8);
		FBinauralRenderer Untouched;
		FBinauralRenderer Refusing;
		std::string Error;
		ASSERT_TRUE(Untouched.Prepare(Filters, 64, Error));
		ASSERT_TRUE(Refusing.Prepare(Filters, 64, Error));
		// Frame 500 lies inside a partition, since 500 = 7 · 64 + 52. The refused swaps thus meet
		// a renderer with input still waiting and a filter history in use.
		const std::vector<float> Head(Input.begin(), Input.begin() + 9 * 500);
		const std::vector<float> Tail(Input.begin() + 9 * 500, Input.end());
		EXPECT_EQ(Render(Refusing, Head, {100}), Render(Untouched, Head, {100}));
		const FBinauralFilters Other = RandomFilters(2, 200, 9);
		// The three bad taps lie near the start, at the very end and in between, so a check that
		// looks at only part of the taps would be caught.
		EXPECT_FALSE(Refusing.SwapFilters(WithTap(Other, 5, std::nanf(""))));
		EXPECT_FALSE(Refusing.SwapFilters(WithTap(Other, Other.Taps.size() - 1, INFINITY)));
		EXPECT_FALSE(Refusing.SwapFilters(WithTap(Other, 300, -INFINITY)));
		const std::vector<float> Expected = Render(Untouched, Tail, {100});
		// Equality is exact: a refused swap may neither start a crossfade nor disturb the history.
		EXPECT_EQ(Render(Refusing, Tail, {100}), Expected);
		EXPECT_TRUE(std::all_of(Expected.begin(), Expected.end(), [](float Value) { return std::isfinite(Value); }));
	}

	TEST(BinauralRenderer, ResetForgetsThePast)
	{
		const FBinauralFilters Filters = RandomFilters(1, 100, 4);
		const std::vector<float> Input = RandomSignal(4 * 640, 5);
		FBinauralRenderer Renderer;
		std::string Error;
		ASSERT_TRUE(Renderer.Prepare(Filters, 64, Error));
		const std::vector<float> First = Render(Renderer, Input, {100});
		const std::vector<float> Noise = RandomSignal(4 * 50, 6);
		// The 640 frames before fill ten partitions of 64 exactly, so these 50 leave one partly
		// filled. Reset has to clear that input and its position as well as the history, or the
		// second rendering would be shifted or coloured by the noise.
		Render(Renderer, Noise, {50});
		Renderer.Reset();
		EXPECT_EQ(Render(Renderer, Input, {100}), First);
	}

	TEST(BinauralRenderer, SteadyStateAllocatesNothing)
	{
		const FBinauralFilters Filters = RandomFilters(5, 600, 9);
		const FBinauralFilters Other = RandomFilters(5, 500, 10);
		const std::vector<float> Input = RandomSignal(36 * 1000, 11);
		std::vector<float> Output(2 * 1000);
		FBinauralRenderer Renderer;
		std::string Error;
		{
			// The counter sees the library's allocations: Prepare makes some.
			const FScopedAllocationCounter PrepareCounter;
			ASSERT_TRUE(Renderer.Prepare(Filters, 256, Error));
			ASSERT_GT(PrepareCounter.Allocations(), 0u);
		}
		const FScopedAllocationCounter Counter;
		// The sizes include a single frame and 1000 frames, which spans several partitions in one
		// call.
		for (const int32 Frames : {256, 1, 1000, 77, 512})
		{
			Renderer.Process(Input.data(), Output.data(), Frames);
		}
		// The swap and the crossfade that follows it are counted too, so the new filters must fit
		// into memory obtained in Prepare. Other has 500 taps, within the 600 prepared.
		EXPECT_TRUE(Renderer.SwapFilters(Other));
		Renderer.Process(Input.data(), Output.data(), 300);
		Renderer.Reset();
		Renderer.Process(Input.data(), Output.data(), 300);
		EXPECT_EQ(Counter.Allocations(), 0u);
		// Releasing memory counts as well: handing back the old filters during a swap would fail
		// here.
		EXPECT_EQ(Counter.Frees(), 0u);
	}

	struct FBadPrepareCase
	{
		const char* What;
		FBinauralFilters Filters;
		int32 PartitionFrames;
	};

	// Changes only the order; the 256 taps of order 1 (4 channels × 2 ears × 32) stay as they are.
	FBinauralFilters WithOrder(int32 Order)
	{
		FBinauralFilters Filters = RandomFilters(1, 32, 1);
		Filters.Order = Order;
		return Filters;
	}

	TEST(BinauralRenderer, FailedPrepareLeavesItUnpreparedAndSilent)
	{
		FBinauralFilters NoTaps = RandomFilters(1, 32, 1);
		NoTaps.NumTaps = 0;
		FBinauralFilters Truncated = RandomFilters(1, 32, 1);
		Truncated.Taps.resize(10);
		// Each case starts from a small valid set and spoils its filters or its partition. Tap 255
		// in the infinite case is the last of the 256, so the check has to reach the end.
		const FBadPrepareCase Cases[] = {
			{"empty filters", FBinauralFilters(), 64},
			{"order 0", WithOrder(0), 64},
			{"order 6", WithOrder(6), 64},
			{"no taps", NoTaps, 64},
			{"fewer taps than the order needs", Truncated, 64},
			{"a tap not a number", WithTap(RandomFilters(1, 32, 1), 17, std::nanf("")), 64},
			{"an infinite tap", WithTap(RandomFilters(1, 32, 1), 255, INFINITY), 64},
			{"partition 0", RandomFilters(1, 32, 1), 0},
			{"partition 14", RandomFilters(1, 32, 1), 14},
			{"odd partition", RandomFilters(1, 32, 1), 65},
			{"partition 8194", RandomFilters(1, 32, 1), 8194},
		};
		int32 Ran = 0;
		for (const FBadPrepareCase& Case : Cases)
		{
			FBinauralRenderer Renderer;
			std::string Error;
			// Starting from a working renderer shows that a failed Prepare also discards the
			// earlier setup and does not go on with the old filters.
			ASSERT_TRUE(Renderer.Prepare(RandomFilters(1, 32, 2), 32, Error));
			EXPECT_FALSE(Renderer.Prepare(Case.Filters, Case.PartitionFrames, Error)) << Case.What;
			EXPECT_FALSE(Error.empty()) << Case.What;
			EXPECT_FALSE(Renderer.IsPrepared()) << Case.What;
			EXPECT_EQ(Renderer.GetNumChannels(), 0) << Case.What;
			const std::vector<float> Input(4 * 40, 1.0f);
			// The input is not silent and the output is filled with 5 beforehand, so the zeros
			// expected below must really be written by Process.
			std::vector<float> Output(2 * 40, 5.0f);
			Renderer.Process(Input.data(), Output.data(), 40);
			EXPECT_EQ(Output, std::vector<float>(2 * 40, 0.0f)) << Case.What;
			// A swap cannot stand in for Prepare: even valid filters are refused until a Prepare
			// succeeds.
			EXPECT_FALSE(Renderer.SwapFilters(RandomFilters(1, 32, 3))) << Case.What;
			++Ran;
		}
		EXPECT_EQ(Ran, 11);
	}
}
