// The decode kernels on every kernel target give the bits of the plain loops: the direct
// decode (blocks summed as two pairs) and the static loops to 7.1 (groups summed left to right).
#include "KernelLevelFixture.h"
#include "KernelTestData.h"
#include "Kernels/KernelTable.h"
#include "Layouts.h"
#include "Assertions/CheckRecorder.h"
#include "Reference/DecodeReference.h"
#include "Reference/SevenOneReference.h"
#include "SoundFieldDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::FPlacedArray;
using TestSupport::FTestNumbers;
using TestSupport::SameBitsEverywhere;

namespace
{
	class DecodeKernel : public TestSupport::FKernelLevelTest
	{
	};
	SFR_INSTANTIATE_FOR_EVERY_KERNEL_TARGET(DecodeKernel);

	// Per output sample: blocks of four at 0, 4, … while a block ends at or before
	// NumBlockChannels (summed as pairs, or left to right), each added in double and rounded;
	// then channels FirstSingle to NumAmbi − 1 in single precision. Any split of the channels,
	// for the counts no order has.
	void PlainDecode(bool bPairs, int NumFrames, int NumOutputs, const float* Input, int NumAmbi, const float* Gains,
		float* Output, int NumBlockChannels, int FirstSingle)
	{
		for (int Frame = 0; Frame < NumFrames; ++Frame)
		{
			const float* X = Input + Frame * NumAmbi;
			for (int Out = 0; Out < NumOutputs; ++Out)
			{
				const float* G = Gains + Out * NumAmbi;
				float& Sample = Output[Frame * NumOutputs + Out];
				for (int B = 0; B + 4 <= NumBlockChannels; B += 4)
				{
					const double S = bPairs
						? (double(G[B + 1]) * double(X[B + 1]) + double(G[B + 3]) * double(X[B + 3]))
							+ (double(G[B]) * double(X[B]) + double(G[B + 2]) * double(X[B + 2]))
						: Reference::Dot4(G + B, X + B);
					Sample = static_cast<float>(double(Sample) + S);
				}
				for (int C = FirstSingle; C < NumAmbi; ++C)
				{
					Sample = Sample + G[C] * X[C];
				}
			}
		}
	}

	// The channel split the decode uses for each count: first order one block, odd orders
	// blocks only, even orders blocks and the last channel, any other count blocks as far as
	// they go and the rest one at a time.
	struct FSplit
	{
		int NumBlockChannels;
		int FirstSingle;
	};
	FSplit DecodeSplit(int NumAmbi)
	{
		switch (NumAmbi)
		{
		case 9:
		case 25:
			return {NumAmbi - 1, NumAmbi - 1};
		case 4:
		case 16:
		case 36:
			return {NumAmbi, NumAmbi};
		default:
			return {NumAmbi, NumAmbi - NumAmbi % 4};
		}
	}

	struct FDecodeCase
	{
		int NumFrames;
		int NumOutputs;
		int NumAmbi;
		FSplit Split;
		int SpecialEvery = 0; // one input sample, gain and output sample in this many is special
		int InputOffset = 0;
		int GainOffset = 0;
		int OutputOffset = 0;
	};

	std::string Describe(const FDecodeCase& Case)
	{
		return std::to_string(Case.NumFrames) + " frames, " + std::to_string(Case.NumAmbi) + " channels (blocks to "
			+ std::to_string(Case.Split.NumBlockChannels) + ", singles from " + std::to_string(Case.Split.FirstSingle)
			+ ") to " + std::to_string(Case.NumOutputs) + " outputs, offsets " + std::to_string(Case.InputOffset) + "/"
			+ std::to_string(Case.GainOffset) + "/" + std::to_string(Case.OutputOffset);
	}

	// The direct decode kernel adds the same bits as the plain loop into an output that holds
	// samples already (special ones too), and writes nothing outside it.
	testing::AssertionResult DirectDecodeMatches(const SoundFieldRendering::FKernelTable& Kernels, const FDecodeCase& Case,
		unsigned Seed)
	{
		FTestNumbers Numbers(Seed);
		const size_t NumInputs = size_t(Case.NumFrames) * Case.NumAmbi;
		const size_t NumGains = size_t(Case.NumOutputs) * Case.NumAmbi;
		const size_t NumOutputSamples = size_t(Case.NumFrames) * Case.NumOutputs;
		FPlacedArray Input(NumInputs, Case.InputOffset);
		FPlacedArray Gains(NumGains, Case.GainOffset);
		FPlacedArray Output(NumOutputSamples, Case.OutputOffset);
		Input.Set(Numbers.Fill(NumInputs, Case.SpecialEvery));
		Gains.Set(Numbers.Fill(NumGains, Case.SpecialEvery));
		std::vector<float> Expected = Numbers.Fill(NumOutputSamples, Case.SpecialEvery);
		Output.Set(Expected);

		PlainDecode(true, Case.NumFrames, Case.NumOutputs, Input.Data, Case.NumAmbi, Gains.Data, Expected.data(),
			Case.Split.NumBlockChannels, Case.Split.FirstSingle);
		Kernels.DirectDecode(Case.NumFrames, Case.NumOutputs, Input.Data, Case.NumAmbi, Gains.Data, Output.Data,
			Case.Split.NumBlockChannels, Case.Split.FirstSingle);
		if (testing::AssertionResult Same = SameBitsEverywhere(Expected.data(), Output.Data, NumOutputSamples); !Same)
		{
			return Same;
		}
		return Output.GuardsIntact();
	}

	constexpr int OrderChannelCounts[] = {4, 9, 16, 25, 36};
}

TEST(DecodeKernelReference, ThePlainFormIsTheTestTreesReferenceForEveryOrder)
{
	// The general plain loop above, at the orders' splits, is Reference::DirectDecode.
	FTestNumbers Numbers(17);
	for (int NumAmbi : OrderChannelCounts)
	{
		const std::vector<float> Input = Numbers.Fill(size_t(5) * NumAmbi, 0);
		const std::vector<float> Gains = Numbers.Fill(size_t(3) * NumAmbi, 0);
		std::vector<float> Plain = Numbers.Fill(15, 0);
		std::vector<float> Expected = Plain;
		PlainDecode(true, 5, 3, Input.data(), NumAmbi, Gains.data(), Plain.data(), DecodeSplit(NumAmbi).NumBlockChannels,
			DecodeSplit(NumAmbi).FirstSingle);
		Reference::DirectDecode(5, 3, Input.data(), NumAmbi, Gains.data(), Expected.data());
		EXPECT_TRUE(SameBitsEverywhere(Expected.data(), Plain.data(), Plain.size())) << NumAmbi << " channels";
	}
}

TEST_P(DecodeKernel, DirectDecodeMatchesForEveryOrderOutputCountAndBlockLength)
{
	// Output counts 1 to 18 cover every cut into vectors of every level (full, padded, tail)
	// and chunks of 16 with a remainder; lengths 0 to 21 every remainder of the frames taken
	// together and of the staged tiles.
	int NumCases = 0;
	for (int NumAmbi : OrderChannelCounts)
	{
		for (int NumOutputs : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 24, 31, 33})
		{
			for (int NumFrames = 0; NumFrames <= 23; ++NumFrames)
			{
				const FDecodeCase Case{NumFrames == 22 ? 64 : NumFrames == 23 ? 255 : NumFrames, NumOutputs, NumAmbi,
					DecodeSplit(NumAmbi)};
				ASSERT_TRUE(DirectDecodeMatches(Kernels(), Case, 100 + NumCases)) << Describe(Case);
				++NumCases;
			}
		}
	}
	EXPECT_EQ(NumCases, 5 * 21 * 24);
}

TEST_P(DecodeKernel, DirectDecodeFollowsThePlainLoopThroughSpecialValues)
{
	// ±0 (a sum of zero products keeps the output's sign only where the plain loop does),
	// denormals that must not flush, products that underflow or overflow, infinities and NaNs,
	// in the samples, the gains and the output alike.
	int NumCases = 0;
	for (int NumAmbi : {4, 9, 16, 25, 36, 5, 7})
	{
		for (int NumOutputs : {1, 2, 3, 5, 6, 8, 12, 17})
		{
			for (int NumFrames : {1, 2, 3, 9, 64})
			{
				for (int SpecialEvery : {2, 5})
				{
					const FDecodeCase Case{NumFrames, NumOutputs, NumAmbi, DecodeSplit(NumAmbi), SpecialEvery};
					ASSERT_TRUE(DirectDecodeMatches(Kernels(), Case, 5000 + NumCases)) << Describe(Case);
					++NumCases;
				}
			}
		}
	}
	EXPECT_EQ(NumCases, 7 * 8 * 5 * 2);
}

TEST_P(DecodeKernel, DirectDecodeOnUnalignedArraysAndWholeBlocks)
{
	const struct
	{
		int Input, Gain, Output;
	} Offsets[] = {{0, 0, 0}, {1, 2, 3}, {3, 1, 2}, {2, 3, 1}, {5, 7, 9}};
	int NumCases = 0;
	for (int NumAmbi : OrderChannelCounts)
	{
		for (int NumOutputs : {2, 6, 8, 12})
		{
			for (int NumFrames : {1, 3, 256, 1023, 1025})
			{
				for (const auto& Offset : Offsets)
				{
					const FDecodeCase Case{NumFrames, NumOutputs, NumAmbi, DecodeSplit(NumAmbi), 50, Offset.Input,
						Offset.Gain, Offset.Output};
					ASSERT_TRUE(DirectDecodeMatches(Kernels(), Case, 9000 + NumCases)) << Describe(Case);
					++NumCases;
				}
			}
		}
	}
	EXPECT_EQ(NumCases, 5 * 4 * 5 * 5);
}

TEST_P(DecodeKernel, DirectDecodeTakesAnySplitOfTheChannels)
{
	// Counts no order has, as the decode takes them, and other splits: more blocks than one
	// pass holds (from 40 channels), more single channels than one pass holds, singles only,
	// and no channel at all (nothing is touched, not even converted).
	int NumCases = 0;
	for (int NumAmbi : {1, 2, 3, 5, 6, 7, 8, 10, 13, 37, 40, 41, 43, 77})
	{
		const FSplit Splits[] = {DecodeSplit(NumAmbi), {NumAmbi - 1, NumAmbi - 1}, {NumAmbi, NumAmbi}, {0, 0},
			{NumAmbi / 2, NumAmbi / 2}, {NumAmbi, 0}, {0, NumAmbi}};
		for (const FSplit& Split : Splits)
		{
			for (int NumOutputs : {1, 3, 8, 16, 17})
			{
				for (int NumFrames : {1, 9, 20})
				{
					const FDecodeCase Case{NumFrames, NumOutputs, NumAmbi, Split, 7};
					ASSERT_TRUE(DirectDecodeMatches(Kernels(), Case, 20000 + NumCases)) << Describe(Case);
					++NumCases;
				}
			}
		}
	}
	EXPECT_EQ(NumCases, 14 * 7 * 5 * 3);
}

TEST_P(DecodeKernel, DirectDecodeWithNothingToDoTouchesNothing)
{
	// Counts ≤ 0 and a split with no channel leave every output sample as it was, a signalling
	// NaN included (a conversion would quiet it).
	const std::vector<float> Input(64, 1.0f);
	const std::vector<float> Gains(64, 1.0f);
	const struct
	{
		int NumFrames, NumOutputs, NumAmbi, NumBlockChannels, FirstSingle;
	} Cases[] = {{0, 2, 4, 4, 4}, {-1, 2, 4, 4, 4}, {2, 0, 4, 4, 4}, {2, -3, 4, 4, 4}, {2, 2, 4, 3, 4},
		{2, 2, 0, 0, 0}, {2, 2, -4, -4, -4}};
	for (const auto& Case : Cases)
	{
		std::vector<float> Output(16, TestSupport::Unwritten);
		Kernels().DirectDecode(Case.NumFrames, Case.NumOutputs, Input.data(), Case.NumAmbi, Gains.data(), Output.data(),
			Case.NumBlockChannels, Case.FirstSingle);
		for (float Sample : Output)
		{
			ASSERT_TRUE(TestSupport::IsUnwritten(Sample)) << Case.NumFrames << " frames, " << Case.NumOutputs
															 << " outputs, " << Case.NumAmbi << " channels";
		}
	}
}

TEST_P(DecodeKernel, SevenOneLoopsMatchTheirReference)
{
	// Groups of four summed left to right into 8 outputs; the even orders' last channel in
	// single precision.
	int NumCases = 0;
	for (int NumAmbi : OrderChannelCounts)
	{
		const bool bEven = NumAmbi % 4 == 1;
		for (int NumFrames : {0, 1, 2, 3, 5, 8, 13, 64, 257})
		{
			for (int SpecialEvery : {0, 3})
			{
				FTestNumbers Numbers(700 + NumCases);
				const std::vector<float> Input = Numbers.Fill(size_t(NumFrames) * NumAmbi, SpecialEvery);
				const std::vector<float> Gains = Numbers.Fill(size_t(8) * NumAmbi, SpecialEvery);
				std::vector<float> Expected = Numbers.Fill(size_t(NumFrames) * 8, SpecialEvery);
				FPlacedArray Output(Expected.size(), NumCases % 4);
				Output.Set(Expected);
				Reference::AddToSevenOne(NumFrames, Input.data(), NumAmbi, Gains.data(), Expected.data(), bEven);
				Kernels().AddToSevenOne(NumFrames, Input.data(), NumAmbi, Gains.data(), Output.Data,
					bEven ? NumAmbi - 1 : NumAmbi, bEven);
				ASSERT_TRUE(SameBitsEverywhere(Expected.data(), Output.Data, Expected.size()))
					<< NumAmbi << " channels, " << NumFrames << " frames";
				ASSERT_TRUE(Output.GuardsIntact());
				++NumCases;
			}
		}
	}
	EXPECT_EQ(NumCases, 5 * 9 * 2);
}

TEST_P(DecodeKernel, TheModulesLoopsAndDecodeCallRunTheKernelOfTheLevel)
{
	// The static loops and the decode call at the forced level, on random data with special
	// values, against the plain loops on the gains the decode built.
	if (GetParam().bSixteenLanesOnAvx2)
	{
		GTEST_SKIP() << "the module runs its own levels only";
	}
	const auto Layout = TestSupport::MakeLayout({{0, 330, 0, 1}, {1, 30, 10, 1}, {2, 0, 0, 1}, {3, 0, 0, 1},
		{4, 200, -20, 1}, {5, 140, 35, 1}, {9, 250, 0, 1}, {10, 110, 0, 1}, {12, 300, 60, 1}});
	FTestNumbers Numbers(4242);
	for (int NumAmbi : {4, 9, 16, 25, 36, 5, 6, 7})
	{
		const int NumFrames = 37;
		const int NumOutputs = Layout.Num();
		const std::vector<float> Samples = Numbers.Fill(size_t(NumFrames) * NumAmbi, 40);
		FAmbisonicsSoundfieldBuffer Packet;
		Packet.NumChannels = NumAmbi;
		Packet.AudioBuffer.Append(Samples.data(), static_cast<int32>(Samples.size()));
		const std::vector<float> Prefill = Numbers.Fill(size_t(NumFrames) * NumOutputs, 40);
		AlignedFloatBuffer Output;
		Output.Append(Prefill.data(), static_cast<int32>(Prefill.size()));

		FSoundFieldDecoder Decoder;
		const FScopedCheckRecorder Recorder; // the counts no order has are reported
		Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Packet, TestSupport::Positions(Layout, {0.1, -0.3, 0.2, 0.9}),
			Output);
		std::vector<float> Gains(Decoder.CurrentSpeakerGains.GetData(),
			Decoder.CurrentSpeakerGains.GetData() + Decoder.CurrentSpeakerGains.Num());
		std::vector<float> Expected = Prefill;
		PlainDecode(true, NumFrames, NumOutputs, Samples.data(), NumAmbi, Gains.data(), Expected.data(),
			DecodeSplit(NumAmbi).NumBlockChannels, DecodeSplit(NumAmbi).FirstSingle);
		EXPECT_TRUE(SameBitsEverywhere(Expected.data(), Output.GetData(), Expected.size())) << NumAmbi << " channels";

		if (NumAmbi != 4 && NumAmbi != 9 && NumAmbi != 16 && NumAmbi != 25 && NumAmbi != 36)
		{
			continue;
		}
		// The static loops, on random gains.
		const std::vector<float> LoopGains = Numbers.Fill(size_t(NumOutputs) * NumAmbi, 40);
		std::vector<float> Looped = Prefill;
		std::vector<float> LoopExpected = Prefill;
		float* GainData = const_cast<float*>(LoopGains.data());
		if (NumAmbi == 4)
		{
			FSoundFieldDecoder::FirstOrderDecodeLoop(NumFrames, NumOutputs, Samples.data(), NumAmbi, GainData, Looped.data());
		}
		else if (NumAmbi % 4 == 0)
		{
			FSoundFieldDecoder::OddOrderDecodeLoop(NumFrames, NumOutputs, Samples.data(), NumAmbi, GainData, Looped.data());
		}
		else
		{
			FSoundFieldDecoder::EvenOrderDecodeLoop(NumFrames, NumOutputs, Samples.data(), NumAmbi, GainData, Looped.data());
		}
		Reference::DirectDecode(NumFrames, NumOutputs, Samples.data(), NumAmbi, LoopGains.data(), LoopExpected.data());
		EXPECT_TRUE(SameBitsEverywhere(LoopExpected.data(), Looped.data(), Looped.size())) << NumAmbi << " channels";

		// The 7.1 loops, on the first 8 rows.
		std::vector<float> SevenOne = Numbers.Fill(size_t(NumFrames) * 8, 40);
		std::vector<float> SevenOneExpected = SevenOne;
		if (NumAmbi == 4)
		{
			FSoundFieldDecoder::FirstOrderToSevenOneLoop(NumFrames, 8, Samples.data(), NumAmbi, GainData, SevenOne.data());
		}
		else if (NumAmbi % 4 == 0)
		{
			FSoundFieldDecoder::OddOrderToSevenOneLoop(NumFrames, 8, Samples.data(), NumAmbi, GainData, SevenOne.data());
		}
		else
		{
			FSoundFieldDecoder::EvenOrderToSevenOneLoop(NumFrames, 8, Samples.data(), NumAmbi, GainData, SevenOne.data());
		}
		Reference::AddToSevenOne(NumFrames, Samples.data(), NumAmbi, LoopGains.data(), SevenOneExpected.data(),
			NumAmbi % 4 == 1);
		EXPECT_TRUE(SameBitsEverywhere(SevenOneExpected.data(), SevenOne.data(), SevenOne.size())) << NumAmbi << " channels";
	}
}

namespace
{
	// Frames whose block b is Base[b] scaled by a power of two (exactly), so that gains made to
	// cancel on Base cancel on every frame.
	std::vector<float> ScaledFrames(const std::vector<float>& Base, int NumFrames)
	{
		std::vector<float> Frames(Base.size() * NumFrames);
		for (int Frame = 0; Frame < NumFrames; ++Frame)
		{
			for (size_t Channel = 0; Channel < Base.size(); ++Channel)
			{
				Frames[Frame * Base.size() + Channel] = std::ldexp(Base[Channel], Frame % 5 - 2);
			}
		}
		return Frames;
	}

	// Rows of gains whose every block nearly cancels on the frames above; other channels get
	// gains of about 1.
	std::vector<float> CancellingRows(const std::vector<float>& Base, int NumRows, int NumBlockChannels, std::mt19937& Random)
	{
		const int NumAmbi = static_cast<int>(Base.size());
		std::vector<float> Gains(size_t(NumRows) * NumAmbi);
		for (int Row = 0; Row < NumRows; ++Row)
		{
			for (int Channel = 0; Channel < NumAmbi; ++Channel)
			{
				Gains[Row * NumAmbi + Channel] = TestSupport::UnitFloat(Random);
			}
			for (int Block = 0; Block + 4 <= NumBlockChannels; Block += 4)
			{
				const std::vector<double> Weights = TestSupport::CancellingWeights(Base.data() + Block, Random, true);
				for (int Channel = 0; Channel < 4; ++Channel)
				{
					Gains[Row * NumAmbi + Block + Channel] = static_cast<float>(Weights[Channel]);
				}
			}
		}
		return Gains;
	}
}

TEST_P(DecodeKernel, CancellingBlocksShowAnyOtherGroupingOrRounding)
{
	// Each block's products nearly cancel, so the result is made of the low bits that another
	// grouping, a missing rounding or a rounded product would change.
	std::mt19937 Random(2718);
	int NumCases = 0;
	for (int NumAmbi : OrderChannelCounts)
	{
		for (bool bPairs : {true, false})
		{
			for (int NumOutputs : {1, 2, 3, 5, 8, 12, 17})
			{
				if (!bPairs && NumOutputs != 8)
				{
					continue; // the 7.1 loops have 8 outputs
				}
				for (int NumFrames : {1, 2, 3, 7, 20, 64})
				{
					std::vector<float> Base(NumAmbi);
					for (float& Sample : Base)
					{
						Sample = TestSupport::UnitFloat(Random);
					}
					const FSplit Split = DecodeSplit(NumAmbi);
					const std::vector<float> Input = ScaledFrames(Base, NumFrames);
					const std::vector<float> Gains = CancellingRows(Base, NumOutputs, Split.NumBlockChannels, Random);
					std::vector<float> Expected(size_t(NumFrames) * NumOutputs, 0.0f);
					std::vector<float> Actual = Expected;
					PlainDecode(bPairs, NumFrames, NumOutputs, Input.data(), NumAmbi, Gains.data(), Expected.data(),
						Split.NumBlockChannels, Split.FirstSingle);
					if (bPairs)
					{
						Kernels().DirectDecode(NumFrames, NumOutputs, Input.data(), NumAmbi, Gains.data(), Actual.data(),
							Split.NumBlockChannels, Split.FirstSingle);
					}
					else
					{
						Kernels().AddToSevenOne(NumFrames, Input.data(), NumAmbi, Gains.data(), Actual.data(),
							Split.NumBlockChannels, Split.FirstSingle < NumAmbi);
					}
					ASSERT_TRUE(SameBitsEverywhere(Expected.data(), Actual.data(), Actual.size()))
						<< (bPairs ? "pairs, " : "left to right, ") << NumAmbi << " channels to " << NumOutputs
						<< ", " << NumFrames << " frames";
					++NumCases;
				}
			}
		}
	}
	EXPECT_EQ(NumCases, 5 * (7 + 1) * 6);
}
