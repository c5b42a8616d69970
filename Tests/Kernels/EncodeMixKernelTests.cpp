// The encoder's mix on every kernel target gives the bits of the plain loop.
#include "AmbisonicsFormat.h"
#include "Encoder/EncodeMix.h"
#include "KernelLevelFixture.h"
#include "KernelTestData.h"
#include "Layouts.h"
#include "Reference/EncodeReference.h"
#include "SoundFieldEncoder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <cstdint>
#include <vector>

using TestSupport::FPlacedArray;
using TestSupport::FTestNumbers;
using TestSupport::IsUnwritten;
using TestSupport::SameBits;
using TestSupport::Unwritten;

namespace
{
	using FMixFunction = void (*)(int32, int32, const float*, int32, const float*, float*);

	// A 16-lane build's mix behind the same checks as EncodeMatrixMultiply.
	template <const SoundFieldRendering::FKernelTable* (*Table)()>
	void SixteenLaneMix(int32 NumRows, int32 InnerCount, const float* Left, int32 NumColumns, const float* Right,
		float* Result)
	{
		if (NumRows >= 1 && NumColumns >= 1)
		{
			Table()->EncodeMix(NumRows, InnerCount, Left, NumColumns, Right, Result);
		}
	}

	class EncodeMixKernel : public TestSupport::FKernelLevelTest
	{
	protected:
		// The module's mix at the forced level, or the 16-lane build.
		FMixFunction Mix() const
		{
			if (!GetParam().bSixteenLanesOnAvx2)
			{
				return &SoundFieldRendering::EncodeMatrixMultiply;
			}
			return GetParam().bFullWidthCuts ? &SixteenLaneMix<&TestSupport::SixteenLaneFullWidthKernels>
											 : &SixteenLaneMix<&TestSupport::SixteenLaneKernels>;
		}
	};
	SFR_INSTANTIATE_FOR_EVERY_KERNEL_TARGET(EncodeMixKernel);

	struct FMixCase
	{
		int NumFrames;
		int NumInputs;
		int NumAmbi;
		int SpecialEvery = 0; // one sample (and gain) in this many is ±0, denormal, huge, infinite or NaN
		int InputOffset = 0;
		int GainOffset = 0;
		int OutputOffset = 0;
	};

	testing::AssertionResult MixMatchesReference(FMixFunction Mix, const FMixCase& Case, unsigned Seed)
	{
		FTestNumbers Numbers(Seed);
		const size_t NumInputSamples = size_t(Case.NumFrames) * Case.NumInputs;
		const size_t NumGains = size_t(Case.NumInputs) * Case.NumAmbi;
		const size_t NumOutputSamples = size_t(Case.NumFrames) * Case.NumAmbi;

		FPlacedArray Input(NumInputSamples, Case.InputOffset);
		FPlacedArray Gains(NumGains, Case.GainOffset);
		FPlacedArray Output(NumOutputSamples, Case.OutputOffset);
		const std::vector<float> InputValues = Numbers.Fill(NumInputSamples, Case.SpecialEvery);
		const std::vector<float> GainValues = Numbers.Fill(NumGains, Case.SpecialEvery);
		std::copy(InputValues.begin(), InputValues.end(), Input.Data);
		std::copy(GainValues.begin(), GainValues.end(), Gains.Data);

		std::vector<float> Expected(NumOutputSamples);
		Reference::EncodeMix(Case.NumFrames, Case.NumInputs, Input.Data, Case.NumAmbi, Gains.Data, Expected.data());
		Mix(Case.NumFrames, Case.NumInputs, Input.Data, Case.NumAmbi, Gains.Data, Output.Data);

		for (size_t Index = 0; Index < NumOutputSamples; ++Index)
		{
			if (const testing::AssertionResult Same = SameBits(Expected[Index], Output.Data[Index]); !Same)
			{
				return testing::AssertionFailure() << Same.message() << " at frame " << Index / Case.NumAmbi
												   << ", channel " << Index % Case.NumAmbi;
			}
		}
		return Output.GuardsIntact();
	}

	std::string Describe(const FMixCase& Case)
	{
		return std::to_string(Case.NumFrames) + " frames, " + std::to_string(Case.NumInputs) + " inputs, "
			+ std::to_string(Case.NumAmbi) + " channels, offsets " + std::to_string(Case.InputOffset) + "/"
			+ std::to_string(Case.GainOffset) + "/" + std::to_string(Case.OutputOffset);
	}

	// The orders' channel counts and their neighbours, so every specialised width, the general
	// path and the narrow rows all run; input counts from mono to 7.1.4.
	constexpr int ChannelCounts[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 25, 26, 36, 37, 49};
	constexpr int InputCounts[] = {1, 2, 3, 6, 8, 12};
}

TEST_P(EncodeMixKernel, MatchesThePlainLoopForEveryShapeAndBlockLength)
{
	// Lengths 0 to 21 cover every remainder of the frames taken at once; 64 and 255 whole blocks.
	int NumCases = 0;
	for (int NumAmbi : ChannelCounts)
	{
		for (int NumInputs : InputCounts)
		{
			for (int NumFrames = 0; NumFrames <= 23; ++NumFrames)
			{
				const FMixCase Case{NumFrames == 22 ? 64 : NumFrames == 23 ? 255 : NumFrames, NumInputs, NumAmbi};
				ASSERT_TRUE(MixMatchesReference(Mix(), Case, 1000 + NumCases)) << Describe(Case);
				++NumCases;
			}
		}
	}
	EXPECT_EQ(NumCases, 17 * 6 * 24);
}

TEST_P(EncodeMixKernel, SpecialValuesFollowThePlainLoop)
{
	// Zero products must still add (0 + −0 is +0), NaN and infinity must reach exactly the sums
	// they reach in the plain loop, and denormals must neither flush nor trap.
	int NumCases = 0;
	for (int NumAmbi : ChannelCounts)
	{
		for (int NumInputs : InputCounts)
		{
			for (int NumFrames : {1, 2, 3, 5, 9, 64})
			{
				for (int SpecialEvery : {2, 5})
				{
					const FMixCase Case{NumFrames, NumInputs, NumAmbi, SpecialEvery};
					ASSERT_TRUE(MixMatchesReference(Mix(), Case, 5000 + NumCases)) << Describe(Case);
					++NumCases;
				}
			}
		}
	}
	EXPECT_EQ(NumCases, 17 * 6 * 6 * 2);
}

TEST_P(EncodeMixKernel, UnalignedArraysAndFullBlocks)
{
	const struct
	{
		int Input, Gain, Output;
	} Offsets[] = {{0, 0, 0}, {1, 2, 3}, {3, 1, 2}, {2, 3, 1}, {5, 7, 9}};
	int NumCases = 0;
	for (int NumAmbi : {4, 9, 16, 25, 36})
	{
		for (int NumInputs : {1, 2, 6, 8, 12})
		{
			for (int NumFrames : {1, 3, 256, 1023, 1025})
			{
				for (const auto& Offset : Offsets)
				{
					const FMixCase Case{NumFrames, NumInputs, NumAmbi, 50, Offset.Input, Offset.Gain, Offset.Output};
					ASSERT_TRUE(MixMatchesReference(Mix(), Case, 9000 + NumCases)) << Describe(Case);
					++NumCases;
				}
			}
		}
	}
	EXPECT_EQ(NumCases, 5 * 5 * 5 * 5);
}

TEST_P(EncodeMixKernel, SumsOfZeroProductsArePositiveZero)
{
	// Every product is −0 or +0 (negative zeros, and tiny values whose products underflow): the
	// sum starts at +0, so each output is +0 even where the first product is −0.
	for (int NumAmbi : {4, 9, 16, 25, 36, 5})
	{
		const int NumInputs = 3;
		const int NumFrames = 7;
		std::vector<float> Input(NumFrames * NumInputs);
		std::vector<float> Gains(NumInputs * NumAmbi);
		for (size_t Index = 0; Index < Input.size(); ++Index)
		{
			Input[Index] = Index % 2 ? -0.0f : -1e-30f;
		}
		for (size_t Index = 0; Index < Gains.size(); ++Index)
		{
			Gains[Index] = Index % 3 ? 1e-30f : -3e-25f;
		}
		std::vector<float> Output(NumFrames * NumAmbi, Unwritten);
		Mix()(NumFrames, NumInputs, Input.data(), NumAmbi, Gains.data(), Output.data());
		for (float Sample : Output)
		{
			ASSERT_TRUE(SameBits(0.0f, Sample)) << NumAmbi << " channels";
		}
	}
}

TEST_P(EncodeMixKernel, ZeroGainRowsStillCarryInfinitiesAndNaNs)
{
	// Rows of zero gains (the low-frequency channel, the centre) may be left out of the sums
	// only while their samples are finite: an infinite or NaN sample times 0 is NaN.
	const struct
	{
		int NumInputs;
		int BadChannel; // -1: every sample finite
		float BadSample;
	} Cases[] = {{6, -1, 0.0f}, {6, 2, std::numeric_limits<float>::infinity()},
		{6, 3, -std::numeric_limits<float>::infinity()}, {6, 3, std::numeric_limits<float>::quiet_NaN()},
		{70, -1, 0.0f}, {70, 3, std::numeric_limits<float>::quiet_NaN()}};
	int NumChecked = 0;
	for (const auto& Case : Cases)
	{
		for (int NumAmbi : {4, 9, 16, 25, 36, 5})
		{
			for (int NumFrames : {1, 7, 64})
			{
				FTestNumbers Numbers(300 + NumChecked);
				std::vector<float> Input = Numbers.Fill(size_t(NumFrames) * Case.NumInputs, 0);
				std::vector<float> Gains = Numbers.Fill(size_t(Case.NumInputs) * NumAmbi, 0);
				for (int Ambi = 0; Ambi < NumAmbi; ++Ambi)
				{
					Gains[2 * NumAmbi + Ambi] = 0.0f;
					Gains[3 * NumAmbi + Ambi] = Ambi % 2 ? -0.0f : 0.0f;
				}
				if (Case.BadChannel >= 0)
				{
					Input[size_t(NumFrames - 1) * Case.NumInputs + Case.BadChannel] = Case.BadSample;
				}
				std::vector<float> Expected(size_t(NumFrames) * NumAmbi);
				std::vector<float> Output(Expected.size(), Unwritten);
				Reference::EncodeMix(NumFrames, Case.NumInputs, Input.data(), NumAmbi, Gains.data(), Expected.data());
				Mix()(NumFrames, Case.NumInputs, Input.data(), NumAmbi, Gains.data(), Output.data());
				for (size_t Index = 0; Index < Output.size(); ++Index)
				{
					ASSERT_TRUE(SameBits(Expected[Index], Output[Index]))
						<< Case.NumInputs << " inputs, bad channel " << Case.BadChannel << ", " << NumAmbi
						<< " channels, " << NumFrames << " frames, sample " << Index;
				}
				if (Case.BadChannel >= 0)
				{
					EXPECT_TRUE(std::isnan(Output.back()));
				}
				++NumChecked;
			}
		}
	}
	EXPECT_EQ(NumChecked, 6 * 6 * 3);
}

TEST_P(EncodeMixKernel, EmptyCountsWriteNothingOrZeros)
{
	const float Input[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	const float Gains[36 * 2] = {1, 2, 3};
	for (const int NumAmbi : {4, 36, 5})
	{
		std::vector<float> Output(2 * NumAmbi + 1, Unwritten);
		// No rows or no columns: nothing is written.
		Mix()(0, 2, Input, NumAmbi, Gains, Output.data());
		Mix()(2, 2, Input, 0, Gains, Output.data());
		Mix()(-1, 2, Input, -4, Gains, Output.data());
		for (float Sample : Output)
		{
			ASSERT_TRUE(IsUnwritten(Sample));
		}
		// No inner terms: zeros over exactly the result.
		for (const int InnerCount : {0, -3})
		{
			std::fill(Output.begin(), Output.end(), Unwritten);
			Mix()(2, InnerCount, Input, NumAmbi, Gains, Output.data());
			for (int Index = 0; Index < 2 * NumAmbi; ++Index)
			{
				ASSERT_TRUE(SameBits(0.0f, Output[Index])) << NumAmbi << " channels, inner count " << InnerCount;
			}
			EXPECT_TRUE(IsUnwritten(Output.back()));
		}
	}
}

TEST_P(EncodeMixKernel, EncoderOutputIsTheBlockTimesItsGains)
{
	// The whole encoder at this level: a 7.1.4 block with special samples, orders 0 to 6.
	if (GetParam().bSixteenLanesOnAvx2)
	{
		GTEST_SKIP() << "the encoder runs the module's levels only";
	}
	const auto Layout = TestSupport::MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1},
		{4, 210, 0, 1}, {5, 150, 0, 1}, {9, 250, 0, 1}, {10, 110, 0, 1}, {0, 315, 45, 1}, {1, 45, 45, 1},
		{4, 225, 45, 1}, {5, 135, 45, 1}});
	FTestNumbers Numbers(77);
	for (int Order = 0; Order <= 6; ++Order)
	{
		const int NumFrames = 61 + Order;
		const std::vector<float> Samples = Numbers.Fill(12 * NumFrames, 40);
		AlignedFloatBuffer Input;
		Input.Append(Samples.data(), static_cast<int32>(Samples.size()));
		FAmbisonicsSoundfieldSettings Settings;
		Settings.Order = Order;
		FSoundFieldEncoder Encoder;
		FAmbisonicsSoundfieldBuffer Packet;
		Encoder.EncodeAudioDirectlyFromOutputPositions(
			Input, TestSupport::Positions(Layout, {0.1, 0.2, -0.3, 0.9}), Settings, Packet);

		const int NumAmbi = SoundFieldRendering::NumChannelsOfOrder(Order);
		ASSERT_EQ(Packet.AudioBuffer.Num(), NumFrames * NumAmbi);
		std::vector<float> Expected(NumFrames * NumAmbi);
		Reference::EncodeMix(NumFrames, 12, Samples.data(), NumAmbi, Encoder.EncodingGains.GetData(), Expected.data());
		for (int Index = 0; Index < NumFrames * NumAmbi; ++Index)
		{
			ASSERT_TRUE(SameBits(Expected[Index], Packet.AudioBuffer[Index])) << "order " << Order << ", sample " << Index;
		}
	}
}
