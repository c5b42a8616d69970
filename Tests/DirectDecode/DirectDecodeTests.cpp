/*
 * Checks the direct decode of an ambisonic packet to speaker channels, largely by exact comparison
 * of floats. A decode fills CurrentSpeakerGains, one row of ambisonic channel gains per speaker,
 * and adds the input times that matrix into the output buffer. The tests read both results: the
 * gains against the reference or values worked out by hand, the samples against the reference mix,
 * the static loops or simple sums. The decoder keeps its matrices between calls, so a test makes a
 * fresh decoder for each case unless repeated calls are what it checks.
 */
#include "SoundFieldDecoder.h"

#include "DecoderTestSupport.h"
#include "Layouts.h"
#include "MainMixerDevice.h"
#include "Assertions/CheckRecorder.h"
#include "Reference/DecodeReference.h"

#include <gtest/gtest.h>

#include <random>

using namespace TestSupport;
using TestSupport::MakeLayout;
using TestSupport::Positions;

namespace
{
	// Decodes into OutputData pre-filled with Prefill, which the decode adds to.
	std::vector<float> Decode(FSoundFieldDecoder& Decoder, const FAmbisonicsSoundfieldBuffer& Packet,
		const FSoundfieldSpeakerPositionalData& Output, const std::vector<float>& Prefill)
	{
		AlignedFloatBuffer OutputData = ToBuffer(Prefill);
		Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Packet, Output, OutputData);
		return ToVector(OutputData);
	}
}

// Checks the gain matrix apart from the samples. The reference mix uses the reference's own gains,
// so nothing the decoder computed enters the expected output.
TEST(DirectDecode, MatchesTheReferenceForEveryOrderLayoutAndRotation)
{
	TestSupport::FMainMixerDevice Main;
	std::mt19937 Random(378272);
	int Compared = 0;
	for (int NumAmbiChannels : AmbiChannelCounts)
	{
		for (int NumSpeakers : {1, 2, 4, 6, 8, 12})
		{
			const TArray<FSpeakerPositionInfo>& Layout = *FSoundFieldDecoder::GetDefaultChannelPositions(NumSpeakers);
			const Vy::Math::TQuat<double> Rotation = RandomRotation(Random);
			constexpr int NumFrames = 37;
			const auto Input = RandomSamples(NumFrames * NumAmbiChannels, Random());
			const auto Prefill = RandomSamples(NumFrames * NumSpeakers, Random());

			FScopedCheckRecorder Recorder;
			FSoundFieldDecoder Decoder;
			const auto Actual = Decode(Decoder, MakePacket(NumAmbiChannels, Input), Positions(Layout, Rotation), Prefill);

			const auto Gains = Reference::DirectDecodeGains(OrderOf(NumAmbiChannels), NumAmbiChannels, ToVector(Layout), Rotation);
			// The reference adds into its output as well, so it must start from the same Prefill;
			// from zeros the two results would differ.
			auto Expected = Prefill;
			Reference::DirectDecode(NumFrames, NumSpeakers, Input.data(), NumAmbiChannels, Gains.data(), Expected.data());

			EXPECT_EQ(CountDifferentBits(ToVector(Decoder.CurrentSpeakerGains), Gains), 0)
				<< NumAmbiChannels << " channels to " << NumSpeakers;
			EXPECT_EQ(CountDifferentBits(Actual, Expected), 0) << NumAmbiChannels << " channels to " << NumSpeakers;
			EXPECT_TRUE(Recorder.IsEmpty());
			++Compared;
		}
	}
	// Five channel counts times six speaker counts. Without this total, an empty list of counts
	// would pass without a comparison.
	EXPECT_EQ(Compared, 30);
}

// Runs the loops on the matrix the decoder has just built and on a copy of the same Prefill, so
// any difference comes from the mixing and its rounding.
TEST(DirectDecode, StaticLoopsGiveTheBitsOfTheDecodeForAllFiveOrders)
{
	std::mt19937 Random(99);
	const auto Layout = MakeLayout({{0, 330, 0, 1}, {1, 30, 10, 1}, {4, 200, -20, 1}, {5, 140, 35, 1}, {12, 300, 60, 1}});
	for (int NumAmbiChannels : AmbiChannelCounts)
	{
		constexpr int NumFrames = 23;
		const int NumOutputs = Layout.Num();
		const auto Input = RandomSamples(NumFrames * NumAmbiChannels, Random());
		const auto Prefill = RandomSamples(NumFrames * NumOutputs, Random());
		FSoundFieldDecoder Decoder;
		const auto Decoded = Decode(Decoder, MakePacket(NumAmbiChannels, Input), Positions(Layout, RandomRotation(Random)),
			Prefill);

		auto Looped = Prefill;
		auto Gains = ToVector(Decoder.CurrentSpeakerGains);
		// The order is the root of the channel count less one: 4 is order 1, 16 and 36 are the odd
		// orders 3 and 5, and the default takes 9 and 25, orders 2 and 4, which have one channel
		// beyond the blocks of four.
		switch (NumAmbiChannels)
		{
		case 4:
			FSoundFieldDecoder::FirstOrderDecodeLoop(NumFrames, NumOutputs, Input.data(), 4, Gains.data(), Looped.data());
			break;
		case 16:
		case 36:
			FSoundFieldDecoder::OddOrderDecodeLoop(
				NumFrames, NumOutputs, Input.data(), NumAmbiChannels, Gains.data(), Looped.data());
			break;
		default:
			FSoundFieldDecoder::EvenOrderDecodeLoop(
				NumFrames, NumOutputs, Input.data(), NumAmbiChannels, Gains.data(), Looped.data());
			break;
		}
		EXPECT_EQ(CountDifferentBits(Looped, Decoded), 0) << NumAmbiChannels;
		EXPECT_NE(CountDifferentBits(Looped, Prefill), 0) << NumAmbiChannels; // the loop did add
	}
}

TEST(DirectDecode, StaticLoopsMatchTheReferenceOnOddSizes)
{
	std::mt19937 Random(5);
	for (int NumAmbiChannels : AmbiChannelCounts)
	{
		for (int NumOutputs : {1, 3, 7})
		{
			constexpr int NumFrames = 13;
			const auto Input = RandomSamples(NumFrames * NumAmbiChannels, Random());
			auto Gains = RandomSamples(NumOutputs * NumAmbiChannels, Random());
			auto Actual = RandomSamples(NumFrames * NumOutputs, Random());
			auto Expected = Actual;
			if (NumAmbiChannels == 4)
			{
				FSoundFieldDecoder::FirstOrderDecodeLoop(NumFrames, NumOutputs, Input.data(), 4, Gains.data(), Actual.data());
			}
			else if (NumAmbiChannels % 4 == 0)
			{
				FSoundFieldDecoder::OddOrderDecodeLoop(
					NumFrames, NumOutputs, Input.data(), NumAmbiChannels, Gains.data(), Actual.data());
			}
			else
			{
				FSoundFieldDecoder::EvenOrderDecodeLoop(
					NumFrames, NumOutputs, Input.data(), NumAmbiChannels, Gains.data(), Actual.data());
			}
			Reference::DirectDecode(NumFrames, NumOutputs, Input.data(), NumAmbiChannels, Gains.data(), Expected.data());
			EXPECT_EQ(CountDifferentBits(Actual, Expected), 0) << NumAmbiChannels << " to " << NumOutputs;
		}
	}
}

// A zero or negative count must end a loop before it writes. The arrays are large enough for one
// frame, two outputs and nine channels and hold nonzero values, so a stray step would show as a
// changed sample.
TEST(DirectDecode, StaticLoopsDoNothingForEmptyCounts)
{
	const std::vector<float> Input(36, 1.0f);
	std::vector<float> Gains(36, 1.0f);
	const std::vector<float> Prefill(8, 3.0f);
	const struct { int NumFrames, NumOutputs, NumAmbi; } Cases[] = {{0, 2, 9}, {-1, 2, 9}, {1, 0, 9}, {1, -2, 9}, {1, 2, 0}, {1, 2, -4}};
	for (const auto& Case : Cases)
	{
		auto First = Prefill, Odd = Prefill, Even = Prefill;
		FSoundFieldDecoder::OddOrderDecodeLoop(Case.NumFrames, Case.NumOutputs, Input.data(), Case.NumAmbi, Gains.data(), Odd.data());
		FSoundFieldDecoder::EvenOrderDecodeLoop(Case.NumFrames, Case.NumOutputs, Input.data(), Case.NumAmbi, Gains.data(), Even.data());
		EXPECT_EQ(Odd, Prefill);
		EXPECT_EQ(Even, Prefill);
		// The first-order loop is held to this for the four cases without frames or outputs. The
		// last two cases, which vary the channel count, apply to the other two loops.
		if (Case.NumFrames <= 0 || Case.NumOutputs <= 0)
		{
			FSoundFieldDecoder::FirstOrderDecodeLoop(Case.NumFrames, Case.NumOutputs, Input.data(), Case.NumAmbi, Gains.data(), First.data());
			EXPECT_EQ(First, Prefill);
		}
	}
}

// A frame with 1 in channel 0 and zeros elsewhere reads out the first gain of each row. That gain
// is 1 times the row scale sqrt(1/2). A rotation affects the other three gains, which meet zeros
// here, so all ten samples are the same float.
TEST(DirectDecode, OmniFrameGivesSqrtHalfOnAStereoPairWhateverTheRotation)
{
	std::mt19937 Random(3);
	const auto Layout = MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}});
	for (int Trial = 0; Trial < 4; ++Trial)
	{
		std::vector<float> Input;
		for (int Frame = 0; Frame < 5; ++Frame)
		{
			Input.insert(Input.end(), {1.0f, 0.0f, 0.0f, 0.0f});
		}
		FSoundFieldDecoder Decoder;
		const auto Output = Decode(Decoder, MakePacket(4, Input), Positions(Layout, RandomRotation(Random)),
			std::vector<float>(10, 0.0f));
		for (float Sample : Output)
		{
			EXPECT_EQ(Sample, 0.70710677f);
		}
	}
}

// The scale is sqrt(1 / N) for N speakers: 4 give 0.5 and 8 give 0.35355338. The input is 1 in
// channel 0 alone, so each output equals the first gain of its row.
TEST(DirectDecode, RowScaleIsTheRootOfOneOverTheSpeakerCount)
{
	const struct { int NumSpeakers; float Scale; } Cases[] = {{1, 1.0f}, {2, 0.70710677f}, {4, 0.5f}, {8, 0.35355338f}};
	for (const auto& Case : Cases)
	{
		std::vector<FSpeakerPositionInfo> Speakers(Case.NumSpeakers, FSpeakerPositionInfo{0, 10, 0, 1});
		TArray<FSpeakerPositionInfo> Layout;
		for (const auto& Speaker : Speakers)
		{
			Layout.Add(Speaker);
		}
		FSoundFieldDecoder Decoder;
		AlignedFloatBuffer Output;
		Output.AddZeroed(Case.NumSpeakers);
		Decoder.DecodeAudioDirectlyToDeviceOutputPositions(MakePacket(4, {1, 0, 0, 0}), Positions(Layout), Output);
		for (int Speaker = 0; Speaker < Case.NumSpeakers; ++Speaker)
		{
			EXPECT_EQ(Decoder.CurrentSpeakerGains.GetData()[Speaker * 4], Case.Scale);
			EXPECT_EQ(Output.GetData()[Speaker], Case.Scale);
		}
	}
}

TEST(DirectDecode, IdentityRotationEvaluatesSpeakersAtTheNegatedAzimuth)
{
	// φ = 0 and θ = π/2: a speaker at 30° is evaluated at −0.5235988 and at the elevation
	// (single-precision π/2 − double π/2) ≈ 4.37e-8.
	const auto Layout = MakeLayout({{0, 30, 0, 1}});
	FSoundFieldDecoder Decoder;
	AlignedFloatBuffer Output;
	Output.AddZeroed(1);
	// The samples are silent because the test reads the gains. A single speaker makes the row
	// scale 1, so the row can be compared with the unscaled harmonics of order 3.
	Decoder.DecodeAudioDirectlyToDeviceOutputPositions(MakePacket(16, std::vector<float>(16, 0.0f)), Positions(Layout), Output);

	// Degrees become radians in single precision, and the subtraction happens in double before the
	// final rounding to float. Rounding elsewhere could alter the last bits that the exact
	// comparisons depend on.
	const float AzimuthArg = static_cast<float>(-0.0 - double(30.0f * 0.017453292f));
	const float ElevationArg = static_cast<float>(1.5707963705062866 - 1.5707963267948966);
	EXPECT_EQ(AzimuthArg, -0.5235988f);
	EXPECT_NEAR(ElevationArg, 4.371139e-8f, 1e-14);
	float Expected[16];
	FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(3, AzimuthArg, ElevationArg, Expected);
	for (int Channel = 0; Channel < 16; ++Channel)
	{
		EXPECT_EQ(Decoder.CurrentSpeakerGains.GetData()[Channel], Expected[Channel]) << Channel;
	}
}

// Types 2 and 3 sit at indices 1 and 2 of the layout. Their rows must be zero, which leaves the
// prefilled samples of those two outputs unchanged, while output 0 has to change.
TEST(DirectDecode, CentreAndLowFrequencyReceiveNothing)
{
	const auto Layout = MakeLayout({{0, 330, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}, {1, 30, 0, 1}});
	constexpr int NumFrames = 6;
	const auto Input = RandomSamples(NumFrames * 9, 17);
	const auto Prefill = RandomSamples(NumFrames * 4, 18);
	FSoundFieldDecoder Decoder;
	const auto Output = Decode(Decoder, MakePacket(9, Input), Positions(Layout), Prefill);
	for (int Channel = 0; Channel < 9; ++Channel)
	{
		EXPECT_EQ(Decoder.CurrentSpeakerGains.GetData()[1 * 9 + Channel], 0.0f);
		EXPECT_EQ(Decoder.CurrentSpeakerGains.GetData()[2 * 9 + Channel], 0.0f);
	}
	for (int Frame = 0; Frame < NumFrames; ++Frame)
	{
		EXPECT_EQ(Output[Frame * 4 + 1], Prefill[Frame * 4 + 1]);
		EXPECT_EQ(Output[Frame * 4 + 2], Prefill[Frame * 4 + 2]);
		EXPECT_NE(Output[Frame * 4 + 0], Prefill[Frame * 4 + 0]);
	}
}

TEST(DirectDecode, TheDecodeAddsIntoTheOutput)
{
	const auto Layout = MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}});
	const auto Packet = MakePacket(4, {0.5f, 0.25f, 0.125f, 1.0f, 0.5f, 0.25f, 0.125f, 1.0f});
	FSoundFieldDecoder Decoder;
	AlignedFloatBuffer Output;
	Output.AddZeroed(4);
	Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Packet, Positions(Layout), Output);
	const auto Once = ToVector(Output);
	// The output now holds the rounded sum of the first call, and this call adds the same sum in
	// double. That sum lies within half a float step of the stored value, a quarter of the step at
	// twice the size, so rounding gives exactly twice the stored value.
	Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Packet, Positions(Layout), Output);
	for (int Index = 0; Index < 4; ++Index)
	{
		EXPECT_NE(Once[Index], 0.0f);
		EXPECT_EQ(Output.GetData()[Index], Once[Index] + Once[Index]); // x + x is exact
	}
}

// 9 and 25 channels are two and six blocks of four plus one. With the input zero except in the
// last channel, a loop that stopped after the blocks would return Prefill unchanged.
TEST(DirectDecode, EvenOrdersAddTheLastChannelOnItsOwn)
{
	const auto Layout = MakeLayout({{0, 330, 20, 1}, {1, 30, -10, 1}, {9, 250, 0, 1}});
	for (int NumAmbiChannels : {9, 25})
	{
		std::vector<float> Input(NumAmbiChannels, 0.0f);
		Input.back() = 1.0f;
		FSoundFieldDecoder Decoder;
		const std::vector<float> Prefill = {0.25f, -0.5f, 0.125f};
		const auto Output = Decode(Decoder, MakePacket(NumAmbiChannels, Input), Positions(Layout), Prefill);
		for (int Speaker = 0; Speaker < 3; ++Speaker)
		{
			const float LastGain = Decoder.CurrentSpeakerGains.GetData()[Speaker * NumAmbiChannels + NumAmbiChannels - 1];
			EXPECT_NE(LastGain, 0.0f);
			EXPECT_EQ(Output[Speaker], Prefill[Speaker] + LastGain) << NumAmbiChannels;
		}
	}
}

// Each decode keeps the current matrix in PreviousSpeakerGains and then replaces it. On a fresh
// decoder that keeps the virtual speaker gains; after the second call it is the first call's
// matrix, and the changed rotation makes the two differ.
TEST(DirectDecode, EachCallKeepsThePreviousMatrix)
{
	const auto Layout = MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}});
	FSoundFieldDecoder Decoder;
	AlignedFloatBuffer Output;
	Output.AddZeroed(2);
	Decoder.DecodeAudioDirectlyToDeviceOutputPositions(MakePacket(4, {1, 2, 3, 4}), Positions(Layout), Output);
	EXPECT_TRUE(Decoder.PreviousSpeakerGains == Decoder.VirtualSpeakerGains); // what the constructor left
	const auto First = ToVector(Decoder.CurrentSpeakerGains);
	Decoder.DecodeAudioDirectlyToDeviceOutputPositions(
		MakePacket(4, {1, 2, 3, 4}), Positions(Layout, AxisAngle(0, 0, 1, 40)), Output);
	EXPECT_EQ(ToVector(Decoder.PreviousSpeakerGains), First);
	EXPECT_NE(ToVector(Decoder.CurrentSpeakerGains), First);
	// The rotation passed with the positions is recorded in neither member: the angle still reads
	// -999 and the virtual speaker matrix equals that of a fresh decoder.
	EXPECT_EQ(Decoder.LastListenerAngles.first, -999.0);
	EXPECT_TRUE(Decoder.VirtualSpeakerGains == FSoundFieldDecoder().VirtualSpeakerGains);
}

// Without channels or without samples the output is overwritten with zeros instead of being added
// to, and the matrices do not move on: the current and the previous one both stay.
TEST(DirectDecode, EmptyInputZeroesTheOutputAndKeepsTheGains)
{
	const auto Layout = MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}});
	const FAmbisonicsSoundfieldBuffer Cases[] = {MakePacket(0, {1, 2, 3, 4}), MakePacket(4, {})};
	for (const auto& Packet : Cases)
	{
		FScopedCheckRecorder Recorder;
		FSoundFieldDecoder Decoder;
		Decoder.PreviousSpeakerGains = ToBuffer({7.0f});
		AlignedFloatBuffer Output = ToBuffer({1, 2, 3, 4, 5}); // any length is zeroed
		Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Packet, Positions(Layout), Output);
		EXPECT_EQ(ToVector(Output), std::vector<float>(5, 0.0f));
		EXPECT_TRUE(Decoder.CurrentSpeakerGains == Decoder.VirtualSpeakerGains);
		EXPECT_EQ(ToVector(Decoder.PreviousSpeakerGains), std::vector<float>{7.0f});
		EXPECT_TRUE(Recorder.IsEmpty());
	}
}

TEST(DirectDecode, AnIncompleteLastFrameIsIgnored)
{
	// 10 samples of 4 channels are 2 frames; 2 outputs expect 4 output samples.
	const auto Layout = MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}});
	const auto Input = RandomSamples(10, 4);
	FScopedCheckRecorder Recorder;
	FSoundFieldDecoder Decoder;
	const auto Output = Decode(Decoder, MakePacket(4, Input), Positions(Layout), std::vector<float>(4, 0.0f));
	EXPECT_TRUE(Recorder.IsEmpty());
	std::vector<float> Expected(4, 0.0f);
	// With two frames the reference reads samples 0 to 7 and leaves 8 and 9. It takes the
	// decoder's own gains, so the frame count alone is in question.
	Reference::DirectDecode(2, 2, Input.data(), 4, Decoder.CurrentSpeakerGains.GetData(), Expected.data());
	EXPECT_EQ(Output, Expected);
}

TEST(DirectDecode, BlockStepGroupingAndRoundingAreObservable)
{
	// Values chosen so that another grouping or rounding gives another float.
	std::vector<float> Ones(9, 1.0f);
	{
		// (g1·x1 + g3·x3) + (g0·x0 + g2·x2) = (1 + 2^-60) + (−1) = 0; left to right gives 2^-60.
		const float Input[4] = {-1.0f, 1.0f, 0.0f, 0x1p-60f};
		float Output[1] = {0.0f};
		FSoundFieldDecoder::FirstOrderDecodeLoop(1, 1, Input, 4, Ones.data(), Output);
		EXPECT_EQ(Output[0], 0.0f);
	}
	{
		// Rounded after each block: 1 + 2^-24 rounds to 1, and again after the second block;
		// summing both blocks in double first would give 1 + 2^-23.
		float Input[16] = {1.0f, 0x1p-24f, 0.0f, 0.0f, 0x1p-24f};
		std::vector<float> Gains(16, 0.0f);
		// Gains 0 and 1 select two terms of the first block of four, and gain 4 the first term of
		// the second. 2^-24 is half the float step above 1, and the tie goes to the even
		// neighbour, which is 1.
		Gains[0] = Gains[1] = Gains[4] = 1.0f;
		float Output[1] = {0.0f};
		FSoundFieldDecoder::OddOrderDecodeLoop(1, 1, Input, 16, Gains.data(), Output);
		EXPECT_EQ(Output[0], 1.0f);
	}
	{
		// The last channel of an even order in single precision: (1 + 2^-12)² rounds to
		// 1 + 2^-11 before −1 is added; in double the result would be 2^-11 + 2^-24.
		float Input[9] = {};
		Input[8] = 1.0f + 0x1p-12f;
		std::vector<float> Gains(9, 0.0f);
		// The square is 1 + 2^-11 + 2^-24. Its last term is half a float step, and the tie goes to
		// the even neighbour 1 + 2^-11.
		Gains[8] = 1.0f + 0x1p-12f;
		float Output[1] = {-1.0f};
		FSoundFieldDecoder::EvenOrderDecodeLoop(1, 1, Input, 9, Gains.data(), Output);
		EXPECT_EQ(Output[0], 0x1p-11f);
	}
	{
		// The block's sum is added to the output in double: −1 + (1 + 2^-40) keeps 2^-40.
		const float Input[4] = {1.0f, 0x1p-40f, 0.0f, 0.0f};
		float Output[1] = {-1.0f};
		// In single precision 1 + 2^-40 is already 1, so the output would be 0.
		FSoundFieldDecoder::FirstOrderDecodeLoop(1, 1, Input, 4, Ones.data(), Output);
		EXPECT_EQ(Output[0], 0x1p-40f);
	}
}
