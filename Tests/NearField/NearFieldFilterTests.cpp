// The near-field filter of a soundfield: each degree's sections at each of its channels, W
// untouched, state kept across blocks, bad arguments refused.
#include "AmbisonicsFormat.h"
#include "AmbisonicsNearField.h"
#include "Assertions/CheckRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace SoundFieldRendering;

namespace
{
	constexpr double SampleRate = 48000.0;

	// One channel through a cascade, plain, in the sections' arithmetic.
	std::vector<float> RunSections(const FNearFieldSections& Sections, std::vector<float> Signal)
	{
		for (int Index = 0; Index < Sections.NumSections; ++Index)
		{
			const FFilterSection& S = Sections.Sections[Index];
			float S1 = 0.0f;
			float S2 = 0.0f;
			for (float& X : Signal)
			{
				// Transposed direct form II: Y needs S1 from the previous sample, and S1 must be
				// updated before S2 because it takes the old S2. The results are compared exactly,
				// so even the grouping of the operations matters for rounding.
				const float Y = S.B0 * X + S1;
				S1 = (S.B1 * X - S.A1 * Y) + S2;
				S2 = S.B2 * X - S.A2 * Y;
				X = Y;
			}
		}
		return Signal;
	}

	TEST(NearFieldFilter, FiltersEveryChannelByItsDegreeAcrossBlocks)
	{
		for (int Order = 0; Order <= MaxAmbisonicOrder; ++Order)
		{
			const int NumChannels = NumChannelsOfOrder(Order);
			const int NumFrames = 301;
			// A fixed seed for each order makes a failure repeatable.
			std::mt19937 Random(1234 + Order);
			std::uniform_real_distribution<float> Sample(-1.0f, 1.0f);
			std::vector<float> Block(size_t(NumFrames) * NumChannels);
			for (float& X : Block)
			{
				X = Sample(Random);
			}
			// Process works in place, so the unfiltered samples are kept for the reference.
			const std::vector<float> Input = Block;

			FAmbisonicsNearFieldFilter Filter;
			ASSERT_TRUE(Filter.Set(Order, 1.2, 2.0, SampleRate));
			EXPECT_EQ(Filter.GetNumChannels(), NumChannels);
			// In two blocks of unequal length: the state carries over.
			Filter.Process(Block.data(), 100);
			// Samples are interleaved by frame, so the second block starts 100 · NumChannels
			// floats in and holds the remaining 201 frames.
			Filter.Process(Block.data() + 100 * NumChannels, NumFrames - 100);

			for (int Channel = 0; Channel < NumChannels; ++Channel)
			{
				// Degree l occupies channels l² to (l+1)² − 1, so the root rounded down is the
				// degree: channels 1 to 3 give 1, channels 4 to 8 give 2.
				const int Degree = static_cast<int>(std::sqrt(static_cast<double>(Channel)));
				FNearFieldSections Sections;
				ASSERT_TRUE(DesignNearFieldSections(Degree, 1.2, 2.0, SampleRate, Sections));
				std::vector<float> Alone(NumFrames);
				for (int Frame = 0; Frame < NumFrames; ++Frame)
				{
					Alone[Frame] = Input[size_t(Frame) * NumChannels + Channel];
				}
				const std::vector<float> Expected = RunSections(Sections, Alone);
				for (int Frame = 0; Frame < NumFrames; ++Frame)
				{
					// Identity sections after a degree's own leave its samples as they were.
					ASSERT_EQ(Block[size_t(Frame) * NumChannels + Channel], Expected[Frame])
						<< "order " << Order << ", channel " << Channel << ", frame " << Frame;
				}
			}
		}
	}

	TEST(NearFieldFilter, BadArgumentsAreReportedAndKeepTheFilters)
	{
		FAmbisonicsNearFieldFilter Filter;
		ASSERT_TRUE(Filter.Set(3, std::numeric_limits<double>::infinity(), 1.5, SampleRate));
		const double NaN = std::numeric_limits<double>::quiet_NaN();
		// Each entry spoils one argument of an otherwise valid call; order 6 would also change the
		// channel count if it were taken over.
		const struct
		{
			int Order;
			double Distance, Radius, Rate;
		} Bad[] = {{6, 1.0, 2.0, SampleRate}, {3, NaN, 2.0, SampleRate}, {3, -1.0, 2.0, SampleRate},
			{3, 1.0, 0.0, SampleRate}, {3, 1.0, 2.0, -1.0}};
		for (const auto& Case : Bad)
		{
			// A new recorder for each case, so that exactly one failed check is expected every
			// time.
			FScopedCheckRecorder Recorder;
			EXPECT_FALSE(Filter.Set(Case.Order, Case.Distance, Case.Radius, Case.Rate));
			EXPECT_EQ(Recorder.Count("bValid"), 1);
			// Still the order 3 filter set above: (3 + 1)² = 16 channels, and (3 + 1) / 2 = 2
			// sections for its highest degree.
			EXPECT_EQ(Filter.GetNumChannels(), 16);
			EXPECT_EQ(Filter.GetNumSections(), 2);
		}
	}

	TEST(NearFieldFilter, ResetClearsTheState)
	{
		FAmbisonicsNearFieldFilter Filter;
		ASSERT_TRUE(Filter.Set(2, 0.5, 2.0, SampleRate));
		std::vector<float> Impulse(9 * 64, 0.0f);
		// Frame 0, channel 1, a channel of degree 1. An impulse on channel 0 would prove nothing,
		// as W passes unfiltered and leaves no state behind.
		Impulse[1] = 1.0f;
		Filter.Process(Impulse.data(), 64);
		Filter.Reset();
		std::vector<float> Silence(9 * 64, 0.0f);
		Filter.Process(Silence.data(), 64);
		for (float X : Silence)
		{
			// Exact zero is right here: silence through cleared state stays 0, while any leftover
			// state would ring on into the output.
			ASSERT_EQ(X, 0.0f);
		}
	}
}
