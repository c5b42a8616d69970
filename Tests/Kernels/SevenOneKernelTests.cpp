// The 7.1 decode's steady and gliding kernels on every kernel target give the bits of the plain
// loops, and the 7.1 decode at each level gives the bits of its reference.
#include "KernelLevelFixture.h"
#include "KernelTestData.h"
#include "Kernels/KernelTable.h"
#include "Reference/SevenOneReference.h"
#include "SoundFieldDecoder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using TestSupport::FPlacedArray;
using TestSupport::FTestNumbers;
using TestSupport::SameBits;
using TestSupport::SameBitsEverywhere;

namespace
{
	class SevenOneKernel : public TestSupport::FKernelLevelTest
	{
	};
	SFR_INSTANTIATE_FOR_EVERY_KERNEL_TARGET(SevenOneKernel);

	constexpr int NumRows = 9; // the decoder's table: row 8 takes no part
	constexpr int NumGains = NumRows * 4;

	// Floats of any magnitude: random bit patterns (every exponent, denormals, infinities and
	// NaNs among them), so that sums of two gains meet every pair of exponents.
	std::vector<float> AnyFloats(size_t Count, unsigned Seed)
	{
		std::mt19937 Random(Seed);
		std::vector<float> Values(Count);
		for (float& Value : Values)
		{
			Value = std::bit_cast<float>(static_cast<uint32_t>(Random()));
		}
		return Values;
	}

	struct FGlideCase
	{
		int NumFrames;
		int NumWrittenFrames;
		int Stride;
	};

	// The gliding kernel writes the reference's first NumWrittenFrames frames, nothing past them,
	// and leaves rows 0 to 7 of the gains where the reference leaves them after NumFrames steps;
	// row 8 is not touched.
	testing::AssertionResult GlideMatches(const SoundFieldRendering::FKernelTable& Kernels, const FGlideCase& Case,
		const std::vector<float>& Gains, const std::vector<float>& Deltas, const std::vector<float>& Input)
	{
		std::vector<float> ExpectedGains = Gains;
		const std::vector<float> Expected =
			Reference::GlidingSevenOne(Input, Case.Stride, Case.NumFrames, ExpectedGains, Deltas);
		std::vector<float> ActualGains = Gains;
		FPlacedArray Output(size_t(Case.NumWrittenFrames) * 8, Case.NumFrames % 3);
		Kernels.SevenOneGliding(Case.NumFrames, Case.NumWrittenFrames, Case.NumWrittenFrames > 0 ? Input.data() : nullptr,
			Case.Stride, ActualGains.data(), Deltas.data(), Case.NumWrittenFrames > 0 ? Output.Data : nullptr);
		if (testing::AssertionResult Same = SameBitsEverywhere(Expected.data(), Output.Data, Output.Count); !Same)
		{
			return Same << " (output)";
		}
		if (testing::AssertionResult Same = SameBitsEverywhere(ExpectedGains.data(), ActualGains.data(), NumGains); !Same)
		{
			return Same << " (gains)";
		}
		return Output.GuardsIntact();
	}
}

TEST_P(SevenOneKernel, SteadyMatchesThePlainLoop)
{
	// Every frame count to two tiles and beyond, frames four to 36 samples apart, samples and
	// gains with and without special values; the output is overwritten, never read.
	int NumCases = 0;
	for (int Stride : {4, 9, 16, 25, 36, 5})
	{
		for (int NumFrames = 0; NumFrames <= 36; ++NumFrames)
		{
			for (int SpecialEvery : {0, 4})
			{
				FTestNumbers Numbers(300 + NumCases);
				const int Frames = NumFrames == 36 ? 1025 : NumFrames;
				const std::vector<float> Input = Numbers.Fill(size_t(Frames) * Stride, SpecialEvery);
				const std::vector<float> Gains = Numbers.Fill(NumGains, SpecialEvery);
				const std::vector<float> Expected = Reference::SteadySevenOne(Input, Stride, Frames, Gains);
				FPlacedArray Output(size_t(Frames) * 8, NumCases % 5);
				Kernels().SevenOneSteady(Frames, Input.data(), Stride, Gains.data(), Output.Data);
				ASSERT_TRUE(SameBitsEverywhere(Expected.data(), Output.Data, Output.Count))
					<< Frames << " frames " << Stride << " apart, specials every " << SpecialEvery;
				ASSERT_TRUE(Output.GuardsIntact());
				++NumCases;
			}
		}
	}
	EXPECT_EQ(NumCases, 6 * 37 * 2);
}

TEST_P(SevenOneKernel, GlidingMatchesThePlainLoop)
{
	int NumCases = 0;
	for (int Stride : {4, 16, 7})
	{
		for (int NumFrames = 0; NumFrames <= 36; ++NumFrames)
		{
			for (int SpecialEvery : {0, 4})
			{
				FTestNumbers Numbers(900 + NumCases);
				const int Frames = NumFrames == 36 ? 1025 : NumFrames;
				const FGlideCase Case{Frames, Frames, Stride};
				ASSERT_TRUE(GlideMatches(Kernels(), Case, Numbers.Fill(NumGains, SpecialEvery),
					Numbers.Fill(NumGains, SpecialEvery), Numbers.Fill(size_t(Frames) * Stride, SpecialEvery)))
					<< Frames << " frames " << Stride << " apart, specials every " << SpecialEvery;
				++NumCases;
			}
		}
	}
	EXPECT_EQ(NumCases, 3 * 37 * 2);
}

TEST_P(SevenOneKernel, GlidingStepsGainsOfEveryMagnitudeLikeTheDoubleSum)
{
	// The kernel steps the gains in single precision: the same bits as the double sum rounded to
	// float for every pair of exponents, denormals, overflow to infinity, infinities and NaNs.
	for (int Seed = 0; Seed < 40; ++Seed)
	{
		const FGlideCase Case{Seed % 2 ? 64 : 7, Seed % 2 ? 64 : 7, 4};
		FTestNumbers Numbers(2000 + Seed);
		ASSERT_TRUE(GlideMatches(Kernels(), Case, AnyFloats(NumGains, 3 * Seed), AnyFloats(NumGains, 3 * Seed + 1),
			Numbers.Fill(size_t(Case.NumFrames) * 4, 0)))
			<< "seed " << Seed;
	}
	// Sums near the largest float, exactly half an ulp above it, and between denormals.
	const float Max = std::numeric_limits<float>::max();
	const float HalfUlpAtMax = std::ldexp(1.0f, 103);
	const float Pairs[][2] = {{Max, HalfUlpAtMax}, {Max, std::nextafter(HalfUlpAtMax, 0.0f)}, {-Max, -HalfUlpAtMax},
		{1e-45f, 1e-45f}, {-1e-40f, 3e-45f}, {1.0f, 0x1p-24f}, {1.0f, 0x1.000002p-24f}, {0x1p100f, 0x1p-100f}};
	std::vector<float> Gains(NumGains, 0.0f);
	std::vector<float> Deltas(NumGains, 0.0f);
	for (size_t Index = 0; Index < std::size(Pairs); ++Index)
	{
		for (int Row = 0; Row < 4; ++Row)
		{
			Gains[Index * 4 + Row] = Pairs[Index][0];
			Deltas[Index * 4 + Row] = Pairs[Index][1];
		}
	}
	ASSERT_TRUE(GlideMatches(Kernels(), {3, 3, 4}, Gains, Deltas, std::vector<float>(12, 1.0f)));
}

TEST_P(SevenOneKernel, GlidingPastTheWrittenFramesOnlySteps)
{
	// A short output: frames past NumWrittenFrames step the gains and touch neither the input
	// nor the output, which may then have no storage.
	int NumCases = 0;
	for (int NumFrames : {1, 5, 17, 40})
	{
		for (int NumWritten = 0; NumWritten <= NumFrames; NumWritten += NumFrames > 5 ? 7 : 1)
		{
			FTestNumbers Numbers(4000 + NumCases);
			ASSERT_TRUE(GlideMatches(Kernels(), {NumFrames, NumWritten, 4}, Numbers.Fill(NumGains, 9),
				Numbers.Fill(NumGains, 9), Numbers.Fill(size_t(NumFrames) * 4, 9)))
				<< NumWritten << " of " << NumFrames << " frames";
			++NumCases;
		}
	}
	EXPECT_EQ(NumCases, 2 + 6 + 3 + 6);
}

TEST_P(SevenOneKernel, TheDecodeGivesItsReferenceAtThisLevel)
{
	// A gliding block, then a steady one, through the decode call at the forced level.
	if (GetParam().bSixteenLanesOnAvx2)
	{
		GTEST_SKIP() << "the module runs its own levels only";
	}
	FTestNumbers Numbers(55);
	constexpr int NumFrames = 77;
	const std::vector<float> Samples = Numbers.Fill(NumFrames * 4, 30);
	FAmbisonicsSoundfieldBuffer Packet;
	Packet.NumChannels = 4;
	Packet.AudioBuffer.Append(Samples.data(), static_cast<int32>(Samples.size()));
	Packet.Rotation = {0.1, 0.2, -0.1, 0.95};
	FSoundfieldSpeakerPositionalData Device;
	Device.NumChannels = 8;

	FSoundFieldDecoder Decoder;
	std::vector<float> Gliding(Decoder.CurrentSpeakerGains.GetData(), Decoder.CurrentSpeakerGains.GetData() + NumGains);
	AlignedFloatBuffer Output;
	Output.AddZeroed(NumFrames * 8);
	Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Packet, Device, Output);
	const std::vector<float> Target(Decoder.CurrentSpeakerGains.GetData(), Decoder.CurrentSpeakerGains.GetData() + NumGains);
	std::vector<float> Deltas(NumGains);
	for (int Index = 0; Index < NumGains; ++Index)
	{
		Deltas[Index] = Decoder.SpeakerGainLerp.GetDeltaBuffer()[Index];
	}
	const std::vector<float> Glide = Reference::GlidingSevenOne(Samples, 4, NumFrames, Gliding, Deltas);
	EXPECT_TRUE(SameBitsEverywhere(Glide.data(), Output.GetData(), Glide.size()));

	Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Packet, Device, Output);
	const std::vector<float> Steady = Reference::SteadySevenOne(Samples, 4, NumFrames, Target);
	EXPECT_TRUE(SameBitsEverywhere(Steady.data(), Output.GetData(), Steady.size()));
}

TEST_P(SevenOneKernel, CancellingRowsShowAnyOtherGroupingOrRounding)
{
	// Every row nearly cancels on the frames (one frame scaled by powers of two), so the output
	// is made of the low bits that another grouping or a rounded product would change; while
	// gliding, half the rows step by increments small enough to keep them cancelling.
	std::mt19937 Random(1618);
	for (int NumFrames : {1, 2, 5, 16, 17, 100})
	{
		for (int Stride : {4, 9})
		{
			std::vector<float> Base(Stride);
			for (float& Sample : Base)
			{
				Sample = TestSupport::UnitFloat(Random);
			}
			std::vector<float> Input(size_t(NumFrames) * Stride);
			for (int Frame = 0; Frame < NumFrames; ++Frame)
			{
				for (int Channel = 0; Channel < Stride; ++Channel)
				{
					Input[Frame * Stride + Channel] = std::ldexp(Base[Channel], Frame % 5 - 2);
				}
			}
			std::vector<float> Gains(NumGains);
			std::vector<float> Deltas(NumGains, 0.0f);
			for (int Row = 0; Row < NumRows; ++Row)
			{
				const std::vector<double> Weights = TestSupport::CancellingWeights(Base.data(), Random, true);
				for (int Channel = 0; Channel < 4; ++Channel)
				{
					Gains[Row * 4 + Channel] = static_cast<float>(Weights[Channel]);
					Deltas[Row * 4 + Channel] = Row % 2 ? std::ldexp(Gains[Row * 4 + Channel], -40) : 0.0f;
				}
			}
			const std::vector<float> Steady = Reference::SteadySevenOne(Input, Stride, NumFrames, Gains);
			std::vector<float> Output(size_t(NumFrames) * 8);
			Kernels().SevenOneSteady(NumFrames, Input.data(), Stride, Gains.data(), Output.data());
			ASSERT_TRUE(SameBitsEverywhere(Steady.data(), Output.data(), Output.size())) << NumFrames << " frames, steady";
			ASSERT_TRUE(GlideMatches(Kernels(), {NumFrames, NumFrames, Stride}, Gains, Deltas, Input))
				<< NumFrames << " frames, gliding";
		}
	}
}
