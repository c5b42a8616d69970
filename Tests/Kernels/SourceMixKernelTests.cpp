// The source mixer's kernels on every kernel target give the bits of the plain loops, and the
// mixer adds many sources at once to the bits of mixing each alone in the same order.
#include "AmbisonicsSourceMixer.h"
#include "KernelLevelFixture.h"
#include "KernelTestData.h"
#include "Kernels/KernelTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using SoundFieldRendering::FSourceMixRow;
using TestSupport::FTestNumbers;
using TestSupport::SameBits;
using TestSupport::SameBitsEverywhere;

namespace
{
	// These tests hold the SourceMix and FrameWeights kernels of each kernel target, bit for bit,
	// to scalar loops written here. Both sides get the same seeded inputs and starting outputs, so
	// a difference can only come from the arithmetic or from a stray write. The last test goes one
	// level up: one mixer given nine sources per block must produce the bits of nine mixers that
	// each add one source to a shared bus. Float addition rounds at each step, so the order in
	// which rows and sources are added is part of what is compared.
	class SourceMixKernel : public TestSupport::FKernelLevelTest
	{
	};
	SFR_INSTANTIATE_FOR_EVERY_KERNEL_TARGET(SourceMixKernel);

	// Row by row, frame by frame, channel by channel.
	void PlainSourceMix(int NumFrames, int NumChannels, int NumRows, const FSourceMixRow* Rows, float* Bus)
	{
		// Each bus sample receives the rows in ascending order. Adding them in another order could
		// round differently and change the last bits.
		for (int Row = 0; Row < NumRows; ++Row)
		{
			for (int Frame = 0; Frame < NumFrames; ++Frame)
			{
				for (int Channel = 0; Channel < NumChannels; ++Channel)
				{
					const FSourceMixRow& R = Rows[Row];
					float& Out = Bus[Frame * NumChannels + Channel];
					// The two products are added to each other before the sum goes onto the bus;
					// another grouping can round differently. The gains for B follow the
					// NumChannels gains for A: with 4 channels, channel 1 uses Gains[1] and
					// Gains[5]. At stride 5, frame 2 reads A[10] and B[10].
					Out = Out + (R.A[Frame * R.FrameStride] * R.Gains[Channel] + R.B[Frame * R.FrameStride] * R.Gains[NumChannels + Channel]);
				}
			}
		}
	}

	testing::AssertionResult MixMatchesPlainLoop(const SoundFieldRendering::FKernelTable& Kernels, int NumFrames,
		int NumChannels, int NumRows, int SpecialEvery, unsigned Seed)
	{
		FTestNumbers Numbers(Seed);
		// Rows of stride 1 and rows strided among others, as the mixer has them.
		const int Strided = 5;
		// Each row has room for its A samples and then its B samples. The extra frame keeps the
		// arrays from being empty when NumFrames is 0.
		const std::vector<float> Own = Numbers.Fill(size_t(2) * NumRows * (NumFrames + 1), SpecialEvery);
		const std::vector<float> Shared = Numbers.Fill(size_t(2) * (NumFrames + 1) * Strided, SpecialEvery);
		const std::vector<float> Gains = Numbers.Fill(size_t(2) * NumRows * NumChannels, SpecialEvery);
		std::vector<FSourceMixRow> Rows(NumRows);
		for (int Row = 0; Row < NumRows; ++Row)
		{
			if (Row % 2 == 0)
			{
				const float* Base = Own.data() + size_t(2) * Row * (NumFrames + 1);
				Rows[Row] = FSourceMixRow{Base, Base + NumFrames + 1, 1, Gains.data() + size_t(2) * Row * NumChannels};
			}
			else
			{
				// Odd rows start at lane Row % 5 of the shared frames. Rows 1, 3, 5, 7, 9 and 11
				// get lanes 1, 3, 0, 2, 4 and 1, so with 13 rows two of them read the same samples
				// with different gains.
				const float* Base = Shared.data() + Row % Strided;
				Rows[Row] = FSourceMixRow{Base, Base + (NumFrames + 1) * Strided, Strided, Gains.data() + size_t(2) * Row * NumChannels};
			}
		}
		// The bus starts with numbers rather than zeros, so a kernel that overwrites instead of
		// adding fails. The one float past the last frame is compared too and must keep its value.
		const std::vector<float> Start = Numbers.Fill(size_t(NumFrames) * NumChannels + 1, SpecialEvery);
		std::vector<float> Expected = Start;
		std::vector<float> Actual = Start;
		PlainSourceMix(NumFrames, NumChannels, NumRows, Rows.data(), Expected.data());
		Kernels.SourceMix(NumFrames, NumChannels, NumRows, Rows.data(), Actual.data());
		return SameBitsEverywhere(Expected.data(), Actual.data(), Expected.size());
	}
}

TEST_P(SourceMixKernel, MixMatchesThePlainLoopForEveryOrderAndBlockLength)
{
	// The count also shifts the seed, so the cases use seeds 100 to 639 and no two share one.
	int NumCases = 0;
	// The first six counts are the full sets (order + 1)² for orders 0 to 5; 2, 7 and 17 are not
	// squares.
	for (int NumChannels : {1, 4, 9, 16, 25, 36, 2, 7, 17})
	{
		for (int NumRows : {1, 2, 3, 8, 13})
		{
			for (int NumFrames : {0, 1, 2, 3, 5, 6, 7, 8, 9, 13, 64, 255})
			{
				ASSERT_TRUE(MixMatchesPlainLoop(Kernels(), NumFrames, NumChannels, NumRows, 0, 100 + NumCases))
					<< NumChannels << " channels, " << NumRows << " rows, " << NumFrames << " frames";
				++NumCases;
			}
		}
	}
	EXPECT_EQ(NumCases, 9 * 5 * 12);
}

TEST_P(SourceMixKernel, MixSpecialValuesFollowThePlainLoop)
{
	int NumCases = 0;
	for (int NumChannels : {1, 4, 9, 16, 25, 36})
	{
		// Every input is filled this way, including the gains and the starting bus. The 19 frames
		// are no multiple of 4, 8 or 16, so grouped loops also have a remainder to handle.
		for (int SpecialEvery : {2, 5})
		{
			ASSERT_TRUE(MixMatchesPlainLoop(Kernels(), 19, NumChannels, 4, SpecialEvery, 700 + NumCases));
			++NumCases;
		}
	}
	EXPECT_EQ(NumCases, 12);
}

TEST_P(SourceMixKernel, FrameWeightsAreTheProductsOfThePlainLoop)
{
	int NumCases = 0;
	// Where the stride exceeds the lane count, as in 16 of 20, the floats between frames must be
	// left alone.
	for (const auto& [NumLanes, Stride] : {std::pair{1, 1}, {1, 3}, {3, 3}, {16, 20}, {17, 17}, {40, 41}})
	{
		for (int NumFrames : {0, 1, 15, 16, 17, 100})
		{
			for (bool bInPlace : {false, true})
			{
				FTestNumbers Numbers(40 + NumCases);
				const std::vector<float> In = Numbers.Fill(size_t(NumFrames) * Stride + 1, 5);
				const std::vector<float> Factors = Numbers.Fill(size_t(NumFrames) + 1, 5);
				// Out of place, both arrays start with the Unwritten marker, so a write into a gap
				// or past the last frame shows as a mismatch. In place, those floats must keep the
				// input's values.
				std::vector<float> Expected(In.size(), TestSupport::Unwritten);
				if (bInPlace)
				{
					Expected = In;
				}
				for (int Frame = 0; Frame < NumFrames; ++Frame)
				{
					for (int Lane = 0; Lane < NumLanes; ++Lane)
					{
						Expected[Frame * Stride + Lane] = In[Frame * Stride + Lane] * Factors[Frame];
					}
				}
				std::vector<float> Out = bInPlace ? In : std::vector<float>(In.size(), TestSupport::Unwritten);
				Kernels().FrameWeights(NumFrames, NumLanes, Stride, bInPlace ? Out.data() : In.data(), Factors.data(), Out.data());
				ASSERT_TRUE(SameBitsEverywhere(Expected.data(), Out.data(), Out.size()))
					<< NumLanes << " lanes, stride " << Stride << ", " << NumFrames << " frames";
				++NumCases;
			}
		}
	}
	EXPECT_EQ(NumCases, 6 * 6 * 2);
}

TEST_P(SourceMixKernel, ManySourcesAtOnceAreTheSumOfEachAloneInTheSameOrder)
{
	using namespace SoundFieldRendering;
	const int NumSources = 9;
	const int Frames = 160;
	for (int Order : {0, 1, 3, 5})
	{
		FAmbisonicsDistanceModel Model;
		Model.bAirAbsorption = true;
		Model.MaximumDistance = 20.0f;
		FAmbisonicsSourceMixer Together;
		ASSERT_TRUE(Together.Prepare(NumSources, Order, Frames, 48000.0f, Model));
		// Each single-source mixer is prepared just like the joint one, with all nine slots, so a
		// source can use the same slot number in both. The mixers live through all three blocks,
		// so anything they carry from one block to the next is compared as well.
		std::vector<FAmbisonicsSourceMixer> Alone(NumSources);
		for (FAmbisonicsSourceMixer& Mixer : Alone)
		{
			ASSERT_TRUE(Mixer.Prepare(NumSources, Order, Frames, 48000.0f, Model));
		}
		const int N = Together.GetNumChannels();
		FTestNumbers Numbers(Order);
		const std::vector<float> Samples = Numbers.Fill(size_t(NumSources) * Frames * 3, 0);
		std::vector<float> BusTogether(size_t(Frames) * N * 3, 0.0f);
		std::vector<float> BusAlone = BusTogether;
		for (int Block = 0; Block < 3; ++Block)
		{
			std::vector<FAmbisonicsSourceBlock> Sources(NumSources);
			for (int Index = 0; Index < NumSources; ++Index)
			{
				// Since 4 and 9 share no factor, the slots 0, 4, 8, 3, 7, 2, 6, 1, 5 are each used
				// once per block, and a source keeps its slot across blocks.
				FAmbisonicsSourceBlock& Source = Sources[Index];
				// Slots out of order; point, wide, near and far sources; some stop, some move.
				Source.Slot = (Index * 4) % NumSources;
				Source.Samples = Samples.data() + (size_t(Block) * NumSources + Index) * Frames;
				Source.Parameters.Direction.Azimuth = 17.0f * Index + 40.0f * Block;
				Source.Parameters.Direction.Elevation = float(Index % 7) * 10.0f - 30.0f;
				Source.Parameters.Spread = float(Index % 5) * 70.0f;
				// Distances run from 0.3 to 26.3, so some sources lie beyond the model's maximum
				// of 20.
				Source.Parameters.Distance = 0.3f + 3.0f * Index + Block;
				Source.Parameters.Gain = 0.5f + 0.1f * Index;
				Source.Parameters.bNearField = Index % 3 == 0;
				Source.bStopping = Block == 2 && Index % 4 == 1;
			}
			// The middle block has only 123 frames; the rest of its part of the bus stays zero on
			// both sides.
			const int Length = Block == 1 ? Frames - 37 : Frames;
			float* Together_ = BusTogether.data() + size_t(Block) * Frames * N;
			float* Alone_ = BusAlone.data() + size_t(Block) * Frames * N;
			ASSERT_TRUE(Together.Mix(Sources.data(), NumSources, Length, Together_));
			// The single mixers add to one bus in the order of the Sources array, which is the
			// order the joint mix has to reproduce.
			for (int Index = 0; Index < NumSources; ++Index)
			{
				ASSERT_TRUE(Alone[Index].Mix(&Sources[Index], 1, Length, Alone_));
			}
		}
		ASSERT_TRUE(SameBitsEverywhere(BusAlone.data(), BusTogether.data(), BusAlone.size())) << "order " << Order;
		// Two silent buses would match as well, so the mix must also contain some signal.
		double Energy = 0.0;
		for (float X : BusTogether)
		{
			Energy += double(X) * X;
		}
		EXPECT_GT(Energy, 1.0) << "order " << Order;
	}
}
