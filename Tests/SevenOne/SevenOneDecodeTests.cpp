/*
 * Checks the decode that goes through an intermediate of eight channels and is then mixed down to
 * the device, mostly by comparing samples and gains bit for bit with a reference calculation. A
 * decode compares the listener angles with those of the call before: a change rotates
 * VirtualSpeakerGains into CurrentSpeakerGains and glides PreviousSpeakerGains towards them over
 * the block, and no change decodes steadily. Since that state lives in the decoder, tests of
 * steady behaviour first settle it with one block at the same orientation. The remaining tests
 * cover odd channel counts, short or shared buffers, refused input and agreement with the direct
 * decode.
 */
#include "SoundFieldDecoder.h"

#include "Layouts.h"
#include "MainMixerDevice.h"
#include "Assertions/CheckRecorder.h"
#include "SevenOneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TestSupport;
using TestSupport::Positions;

namespace
{
	using FQuat = Vy::Math::TQuat<double>;
	// π/2 rounded to single precision and widened again, about 4.37e-8 above the double value, so
	// a subtraction from it does not cancel to zero.
	constexpr double HalfPiSingle = 1.5707963705062866;

	// The main mixer device is a member so that it exists before any layout is looked up and
	// outlives every decoder in the test body.
	class SevenOneDecode : public testing::Test
	{
	protected:
		TestSupport::FMainMixerDevice Main;

		// The lookup returns null for a count without a default layout, such as 3, and the result
		// is dereferenced unchecked. Pass only counts that have one.
		const TArray<FSpeakerPositionInfo>& Layout(int NumChannels)
		{
			return *FSoundFieldDecoder::GetDefaultChannelPositions(NumChannels);
		}

		// Decodes into an OutputData of NumOutputChannels × NumFrames samples filled with 9.
		std::vector<float> Decode(FSoundFieldDecoder& Decoder, const FAmbisonicsSoundfieldBuffer& Packet,
			int NumOutputChannels, const FQuat& DeviceRotation = FQuat::Identity)
		{
			// A packet with zero or negative channels counts as no frames, which avoids a division
			// by zero. A trailing partial frame is dropped by the integer division.
			const int NumFrames = Packet.NumChannels > 0 ? Packet.AudioBuffer.Num() / Packet.NumChannels : 0;
			// The 9s make a sample the decoder skipped, or added to instead of overwriting, stand
			// out from decoded values and from silence.
			AlignedFloatBuffer Output = ToBuffer(std::vector<float>(NumFrames * NumOutputChannels, 9.0f));
			Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Packet, Positions(Layout(NumOutputChannels), DeviceRotation), Output);
			return ToVector(Output);
		}

		// A decoder that has decoded one block at Rotation, so its gains are current for it.
		void Settle(FSoundFieldDecoder& Decoder, const FQuat& Rotation)
		{
			// 16 samples of 4 channels are 4 frames. Asking for 8 outputs keeps the mixdown out of
			// it, so MixdownChannelMap is still empty afterwards.
			Decode(Decoder, MakePacket(4, RandomSamples(16, 1)), 8, Rotation);
		}
	};
}

TEST_F(SevenOneDecode, FirstCallGlidesFromTheBuiltGainsToTheRotatedOnes)
{
	constexpr int NumFrames = 48;
	const auto Input = RandomSamples(NumFrames * 4, 11);
	FScopedCheckRecorder Recorder;
	FSoundFieldDecoder Decoder;
	// Taken before the decode because this is where the first glide starts: a new decoder's
	// current gains equal its built ones.
	const auto Built = ToVector(Decoder.VirtualSpeakerGains);
	const auto Output = Decode(Decoder, MakePacket(4, Input), 8);
	EXPECT_TRUE(Recorder.IsEmpty());

	const auto Target = RotatedGains(Decoder.VirtualSpeakerGains, FQuat::Identity);
	EXPECT_EQ(CountDifferentBits(ToVector(Decoder.CurrentSpeakerGains), Target), 0);
	// The reference steps this copy in place, so after the call it holds the end of the glide and
	// can be compared with PreviousSpeakerGains. The deltas are computed from Built, which stays
	// as it was.
	auto Gliding = Built;
	const auto Expected = Reference::GlidingSevenOne(Input, 4, NumFrames, Gliding, Deltas(Built, Target, NumFrames));
	EXPECT_EQ(CountDifferentBits(Output, Expected), 0);
	// Rows 0 to 7 stepped NumFrames times; row 8 untouched.
	EXPECT_EQ(CountDifferentBits(ToVector(Decoder.PreviousSpeakerGains), Gliding), 0);
	EXPECT_EQ(CountDifferentBits(ToVector(Decoder.SpeakerGainLerp.GetDeltaBuffer()), Deltas(Built, Target, NumFrames)), 0);

	// Compared by bits because an ordinary comparison treats −0 and +0 as equal.
	EXPECT_TRUE(SameBits(static_cast<float>(Decoder.LastListenerAngles.first), -0.0f));
	// With no tilt this is the single-precision π/2 minus the double one, about 4.37e-8 and not
	// zero. The exact comparison pins that mix of precisions.
	EXPECT_EQ(Decoder.LastListenerAngles.second, HalfPiSingle - std::acos(0.0));
}

TEST_F(SevenOneDecode, IdentityOrientationNegatesTheSideComponentWithTheRoundedPiCrossTerm)
{
	// At angles (0, 0, 0) the rotation keeps channels 0 and 3 and negates 1 and 2, but the
	// sine of the single-precision π (−8.742278e-8) leaks channel 1 into channel 2.
	FSoundFieldDecoder Decoder;
	// The first block glides, but CurrentSpeakerGains already holds the full target after it, so
	// one block is enough to read the rotated matrix.
	Settle(Decoder, FQuat::Identity);
	const float* Built = Decoder.VirtualSpeakerGains.GetData();
	const float* Rotated = Decoder.CurrentSpeakerGains.GetData();
	for (int Row = 0; Row < 9; ++Row)
	{
		const float* B = Built + Row * 4;
		const float* R = Rotated + Row * 4;
		EXPECT_EQ(R[0], B[0]);
		// Channel 2 of the built gains is zero, so the cross term adds nothing here and the plain
		// negation on the next line holds as well.
		EXPECT_EQ(R[1], static_cast<float>(-double(B[1]) + 8.742277657347586e-08 * double(B[2])));
		EXPECT_EQ(R[1], -B[1]);
		EXPECT_EQ(R[2], static_cast<float>(-8.742277657347586e-08 * double(B[1])));
		EXPECT_EQ(R[3], B[3]);
	}
	// Front left: channel 1 −0.188982 becomes +0.188982, channel 2 +1.652e-8, not −0.
	EXPECT_GT(Rotated[1], 0.0f);
	EXPECT_NEAR(Rotated[2], 8.742278e-8f * 0.1889822f, 1e-14);
	EXPECT_NE(Rotated[2], 0.0f);
	// Row 1 starts at index 4, so this is its channel 2. Its channel 1 is +0.188982, hence the
	// opposite sign to the front left.
	EXPECT_LT(Rotated[4 + 2], 0.0f); // front right: −8.742278e-8 × 0.188982
}

TEST_F(SevenOneDecode, AnUnchangedOrientationDecodesSteadily)
{
	// The squares 0.09 + 0.25 + 0.66 add up to about 1, so the axis is close to unit length. Being
	// oblique, it brings all three components into the rotation.
	const FQuat Rotation = AxisAngle(0.3, 0.5, 0.8124, 70);
	FSoundFieldDecoder Decoder;
	Settle(Decoder, Rotation);
	const auto Current = ToVector(Decoder.CurrentSpeakerGains);
	// After the settling block this holds the end of a glide, which may differ from the target by
	// accumulated rounding. A steady block must leave it alone.
	const auto Previous = ToVector(Decoder.PreviousSpeakerGains);

	constexpr int NumFrames = 32;
	const auto Input = RandomSamples(NumFrames * 4, 12);
	const auto Output = Decode(Decoder, MakePacket(4, Input), 8, Rotation);
	EXPECT_EQ(CountDifferentBits(Output, Reference::SteadySevenOne(Input, 4, NumFrames, Current)), 0);
	EXPECT_EQ(ToVector(Decoder.CurrentSpeakerGains), Current);
	EXPECT_EQ(ToVector(Decoder.PreviousSpeakerGains), Previous);
}

// Runs several orientation changes through one decoder, so each glide depends on the state the one
// before it left behind.
TEST_F(SevenOneDecode, EveryChangeGlidesOverOneBlockFromThePreviousTarget)
{
	constexpr int NumFrames = 40;
	FSoundFieldDecoder Decoder;
	Settle(Decoder, FQuat::Identity);
	// A glide starts from the previous exact target and not from where the stepped gains ended, so
	// rounding does not build up from block to block.
	std::vector<float> From = ToVector(Decoder.CurrentSpeakerGains);
	for (double Yaw : {30.0, 60.0, -45.0})
	{
		const FQuat Rotation = AxisAngle(0, 0, 1, Yaw);
		// The offset keeps the seed positive, since converting a negative double to unsigned is
		// undefined: −45 gives 55.
		const auto Input = RandomSamples(NumFrames * 4, static_cast<unsigned>(Yaw + 100));
		const auto Output = Decode(Decoder, MakePacket(4, Input), 8, Rotation);
		const auto Target = RotatedGains(Decoder.VirtualSpeakerGains, Rotation);
		auto Gliding = From;
		const auto Expected = Reference::GlidingSevenOne(Input, 4, NumFrames, Gliding, Deltas(From, Target, NumFrames));
		EXPECT_EQ(CountDifferentBits(Output, Expected), 0) << Yaw;
		EXPECT_EQ(CountDifferentBits(ToVector(Decoder.CurrentSpeakerGains), Target), 0) << Yaw;
		From = Target;
	}
	// The block after the last change is steady again at the last target.
	const auto Input = RandomSamples(NumFrames * 4, 7);
	// The yaw repeats the last one in the loop, so the angles match the stored ones and no new
	// glide starts.
	const auto Output = Decode(Decoder, MakePacket(4, Input), 8, AxisAngle(0, 0, 1, -45.0));
	EXPECT_EQ(CountDifferentBits(Output, Reference::SteadySevenOne(Input, 4, NumFrames, From)), 0);
}

TEST_F(SevenOneDecode, TheCombinedOrientationIsDeviceTimesPacket)
{
	// B ⊗ A with the device's rotation B on the left: the same as a device rotated by B ⊗ A
	// and an unrotated packet, and not A ⊗ B.
	const FQuat A = AxisAngle(0, 0, 1, 50), B = AxisAngle(0, 1, 0, 30);
	const FQuat BA = Reference::Multiply(B, A), AB = Reference::Multiply(A, B);
	const auto Input = RandomSamples(16 * 4, 13);

	FSoundFieldDecoder Combined, Expected, Swapped;
	Decode(Combined, MakePacket(4, Input, A), 8, B);
	Decode(Expected, MakePacket(4, Input), 8, BA);
	Decode(Swapped, MakePacket(4, Input), 8, AB);
	// Exact equality is possible because CurrentSpeakerGains holds the target itself, which does
	// not depend on the samples or on the glide.
	EXPECT_EQ(ToVector(Combined.CurrentSpeakerGains), ToVector(Expected.CurrentSpeakerGains));
	EXPECT_EQ(Combined.LastListenerAngles, Expected.LastListenerAngles);
	EXPECT_NE(ToVector(Combined.CurrentSpeakerGains), ToVector(Swapped.CurrentSpeakerGains));
}

// Change detection looks at the two listener angles and not at the quaternion, so a pure roll
// keeps the old gains even though rotating by it would give others. The last expectation confirms
// that the rolled gains really differ.
TEST_F(SevenOneDecode, ATurnAboutTheForwardDirectionIsNoChange)
{
	FSoundFieldDecoder Decoder;
	const FQuat Yawed = AxisAngle(0, 0, 1, 20);
	Settle(Decoder, Yawed);
	const auto Current = ToVector(Decoder.CurrentSpeakerGains);
	const auto Angles = Decoder.LastListenerAngles;
	// Rolling about the rotated forward direction leaves the listener angles where they are.
	const double Half = 0.5 * 40.0 * 3.14159265358979323846 / 180.0;
	const double ForwardX = std::cos(20.0 * 3.14159265358979323846 / 180.0), ForwardY = std::sin(20.0 * 3.14159265358979323846 / 180.0);
	// A 40° roll about the yawed forward axis (cos 20°, sin 20°, 0): the half angle is 20°, which
	// gives roughly (0.321, 0.117, 0, 0.940).
	const FQuat Roll{ForwardX * std::sin(Half), ForwardY * std::sin(Half), 0.0, std::cos(Half)};
	// The left factor is applied last, so the field is yawed first and then rolled about the
	// direction it faces by then.
	const FQuat Rolled = Reference::Multiply(Roll, Yawed);

	const auto Input = RandomSamples(8 * 4, 14);
	const auto Output = Decode(Decoder, MakePacket(4, Input), 8, Rolled);
	// These are preconditions: if the angles had moved, the expectations below would be testing an
	// ordinary orientation change.
	ASSERT_NEAR(Decoder.LastListenerAngles.first, Angles.first, 1e-8);
	ASSERT_NEAR(Decoder.LastListenerAngles.second, Angles.second, 1e-8);
	EXPECT_EQ(ToVector(Decoder.CurrentSpeakerGains), Current); // not re-rotated
	EXPECT_EQ(CountDifferentBits(Output, Reference::SteadySevenOne(Input, 4, 8, Current)), 0);
	EXPECT_NE(Current, RotatedGains(Decoder.VirtualSpeakerGains, Rolled));
}

TEST_F(SevenOneDecode, NoInputChangesNothing)
{
	// One packet has samples but no channels, the other has channels but no samples. Both must
	// return before any division or change of state.
	for (const auto& Packet : {MakePacket(0, {1, 2, 3, 4}), MakePacket(4, {})})
	{
		FSoundFieldDecoder Decoder;
		Settle(Decoder, AxisAngle(0, 0, 1, 10));
		const auto Current = ToVector(Decoder.CurrentSpeakerGains);
		const auto Previous = ToVector(Decoder.PreviousSpeakerGains);
		const auto Scratch = ToVector(Decoder.SevenOneScratchBuffer);
		const auto Angles = Decoder.LastListenerAngles;
		AlignedFloatBuffer Output = ToBuffer({1, 2, 3});
		FScopedCheckRecorder Recorder;
		// The yaw of 80° differs from the settled 10°, so a decoder that followed the orientation
		// here would show changed gains and angles. The output is still cleared, whatever its
		// length.
		Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Packet, Positions(Layout(2), AxisAngle(0, 0, 1, 80)), Output);
		EXPECT_TRUE(Recorder.IsEmpty());
		EXPECT_EQ(ToVector(Output), std::vector<float>(3, 0.0f));
		EXPECT_EQ(ToVector(Decoder.CurrentSpeakerGains), Current);
		EXPECT_EQ(ToVector(Decoder.PreviousSpeakerGains), Previous);
		EXPECT_EQ(ToVector(Decoder.SevenOneScratchBuffer), Scratch);
		EXPECT_EQ(Decoder.LastListenerAngles, Angles);
	}
}

TEST_F(SevenOneDecode, NoWholeFrameStillFollowsTheOrientation)
{
	// 3 samples of 4 channels: nothing decoded, but the gains are rotated, the mixdown runs on
	// an empty intermediate and the angles are taken.
	FSoundFieldDecoder Decoder;
	const FQuat Rotation = AxisAngle(0, 0, 1, 35);
	// No frames times two channels is no samples, so an empty output is long enough and no check
	// may be reported.
	AlignedFloatBuffer Output;
	FScopedCheckRecorder Recorder;
	Decoder.DecodeAudioToSevenOneAndDownmixToDevice(MakePacket(4, {1, 2, 3}), Positions(Layout(2), Rotation), Output);
	EXPECT_TRUE(Recorder.IsEmpty());
	EXPECT_EQ(Output.Num(), 0);
	EXPECT_EQ(Decoder.SevenOneScratchBuffer.Num(), 0);
	// 8 source channels times 2 outputs: the map is built even though there is nothing to mix.
	EXPECT_EQ(Decoder.MixdownChannelMap.Num(), 16);
	EXPECT_EQ(ToVector(Decoder.CurrentSpeakerGains), RotatedGains(Decoder.VirtualSpeakerGains, Rotation));
	// −999 is the value the angles have before any orientation was taken.
	EXPECT_NE(Decoder.LastListenerAngles.first, -999.0);
}

TEST_F(SevenOneDecode, EightChannelDeviceIsWrittenDirectly)
{
	constexpr int NumFrames = 16;
	FSoundFieldDecoder Decoder;
	Settle(Decoder, FQuat::Identity);
	const auto Input = RandomSamples(NumFrames * 4, 15);
	const auto Output = Decode(Decoder, MakePacket(4, Input), 8);
	EXPECT_EQ(CountDifferentBits(Output, Reference::SteadySevenOne(Input, 4, NumFrames,
		ToVector(Decoder.CurrentSpeakerGains))), 0);
	// The scratch buffer is still resized and zeroed for the block, here 16 × 8 = 128 samples, but
	// the decode goes straight to the output and leaves it at zero.
	EXPECT_EQ(ToVector(Decoder.SevenOneScratchBuffer), std::vector<float>(NumFrames * 8, 0.0f));
	EXPECT_EQ(Decoder.MixdownChannelMap.Num(), 0); // no mixdown
}

TEST_F(SevenOneDecode, OtherDevicesGetTheIntermediateMixedDown)
{
	constexpr int NumFrames = 24;
	for (int NumOutputChannels : {1, 2, 4, 6, 12})
	{
		FSoundFieldDecoder Decoder;
		const FQuat Rotation = AxisAngle(0, 0, 1, 15);
		// Settling uses 8 outputs and the next decode another count. The glide state belongs to
		// the orientation and not to the device, so that decode is steady.
		Settle(Decoder, Rotation);
		const auto Input = RandomSamples(NumFrames * 4, NumOutputChannels);
		FScopedCheckRecorder Recorder;
		const auto Output = Decode(Decoder, MakePacket(4, Input), NumOutputChannels, Rotation);
		EXPECT_TRUE(Recorder.IsEmpty());

		const auto Intermediate = Reference::SteadySevenOne(Input, 4, NumFrames, ToVector(Decoder.CurrentSpeakerGains));
		EXPECT_EQ(CountDifferentBits(ToVector(Decoder.SevenOneScratchBuffer), Intermediate), 0);
		AlignedFloatBuffer Map;
		// Fetched anew for each count, so a decoder that kept a map made for another layout would
		// be caught.
		ASSERT_TRUE(Audio::FMixerDevice::Get2DChannelMap(false, 8, NumOutputChannels, false, Map));
		EXPECT_TRUE(Decoder.MixdownChannelMap == Map);
		for (int Frame = 0; Frame < NumFrames; ++Frame)
		{
			for (int Out = 0; Out < NumOutputChannels; ++Out)
			{
				// Summed from zero in source order because the result is compared exactly and
				// float addition depends on the order. The map is stored by source: for stereo,
				// source 4 feeds output 1 through entry 4 · 2 + 1 = 9.
				float Mix = 0.0f;
				for (int Source = 0; Source < 8; ++Source)
				{
					Mix += Intermediate[Frame * 8 + Source] * Map.GetData()[Source * NumOutputChannels + Out];
				}
				// Written, not added to the 9s the output held.
				ASSERT_EQ(Output[Frame * NumOutputChannels + Out], Mix) << NumOutputChannels;
			}
		}
	}
}

// The channel counts are the squares 3² to 6², the full sets of orders 2 to 5. Their channels
// after the fourth must have no influence on the result.
TEST_F(SevenOneDecode, HigherOrdersDecodeLikeTheirFirstOrderPart)
{
	constexpr int NumFrames = 20;
	for (int NumChannels : {9, 16, 25, 36})
	{
		const auto Input = RandomSamples(NumFrames * NumChannels, NumChannels);
		std::vector<float> FirstOrder;
		for (int Frame = 0; Frame < NumFrames; ++Frame)
		{
			// Keeps the first 4 samples of each frame. With 9 channels, frame 1 contributes
			// samples 9 to 12.
			FirstOrder.insert(FirstOrder.end(), Input.begin() + Frame * NumChannels, Input.begin() + Frame * NumChannels + 4);
		}
		const FQuat Rotation = AxisAngle(0.6, 0, 0.8, 25);
		// Both decoders go through the same sequence of calls, so their glide states stay in step
		// and any difference comes from the additional channels.
		FSoundFieldDecoder Higher, First;
		FScopedCheckRecorder Recorder;
		for (int Block = 0; Block < 2; ++Block) // a gliding block, then a steady one
		{
			for (int NumOutputChannels : {8, 2})
			{
				EXPECT_EQ(CountDifferentBits(Decode(Higher, MakePacket(NumChannels, Input), NumOutputChannels, Rotation),
					Decode(First, MakePacket(4, FirstOrder), NumOutputChannels, Rotation)), 0)
					<< NumChannels;
			}
		}
		EXPECT_TRUE(Recorder.IsEmpty());
	}
}

TEST_F(SevenOneDecode, UnsupportedCountsOfFourOrMoreReadTheFirstFourChannels)
{
	for (int NumChannels : {5, 7, 12})
	{
		constexpr int NumFrames = 6;
		// The two surplus samples form no whole frame: with 5 channels, 32 / 5 is still 6 frames.
		const auto Input = RandomSamples(NumFrames * NumChannels + 2, NumChannels);
		FSoundFieldDecoder Decoder;
		FScopedCheckRecorder Recorder;
		const auto Output = Decode(Decoder, MakePacket(NumChannels, Input), 8);
		// The check reports the count and execution goes on, so the decoded output can be examined
		// as well.
		EXPECT_EQ(Recorder.Count("!\"Enclosing block should never be called\""), 1);
		EXPECT_EQ(Recorder.GetReports().size(), 1u);
		auto Gains = ToVector(Decoder.VirtualSpeakerGains);
		// Deltas is evaluated before the reference starts stepping Gains, so it still sees the
		// built gains as the start of the glide.
		const auto Expected = Reference::GlidingSevenOne(Input, NumChannels, NumFrames, Gains,
			Deltas(Gains, ToVector(Decoder.CurrentSpeakerGains), NumFrames));
		EXPECT_EQ(CountDifferentBits(Output, Expected), 0) << NumChannels;
	}
}

// A count below four cannot supply the four channels that the gains need. It is turned away before
// the orientation is taken, so angles, gains and scratch buffer keep their initial state while the
// whole output is cleared.
TEST_F(SevenOneDecode, FewerThanFourChannelsGiveSilence)
{
	for (int NumChannels : {1, 2, 3, -4})
	{
		FSoundFieldDecoder Decoder;
		FScopedCheckRecorder Recorder;
		AlignedFloatBuffer Output = ToBuffer(std::vector<float>(10, 9.0f));
		Decoder.DecodeAudioToSevenOneAndDownmixToDevice(MakePacket(NumChannels, RandomSamples(12, 1)),
			Positions(Layout(2)), Output);
		EXPECT_EQ(Recorder.Count("!\"Enclosing block should never be called\""), 1) << NumChannels;
		EXPECT_EQ(ToVector(Output), std::vector<float>(10, 0.0f));
		EXPECT_EQ(Decoder.LastListenerAngles.first, -999.0);
		EXPECT_TRUE(Decoder.CurrentSpeakerGains == Decoder.VirtualSpeakerGains);
		EXPECT_EQ(Decoder.SevenOneScratchBuffer.Num(), 0);
	}
}

// Six frames need 48 samples. A length of 21 reports the check, gets 21 / 8 = 2 frames in samples
// 0 to 15 and keeps its 9s in 16 to 20. A length of 53 reports nothing and keeps the last five.
TEST_F(SevenOneDecode, ShortEightChannelOutputGetsTheWholeFramesThatFit)
{
	constexpr int NumFrames = 6;
	const auto Input = RandomSamples(NumFrames * 4, 16);
	for (int Length : {0, 7, 8, 21, 48, 53})
	{
		FSoundFieldDecoder Decoder;
		Settle(Decoder, FQuat::Identity);
		AlignedFloatBuffer Output = ToBuffer(std::vector<float>(Length, 9.0f));
		FScopedCheckRecorder Recorder;
		Decoder.DecodeAudioToSevenOneAndDownmixToDevice(MakePacket(4, Input), Positions(Layout(8)), Output);
		EXPECT_EQ(Recorder.Count("OutputData.Num() >= NumFrames * 8"), Length < 48 ? 1 : 0) << Length;
		ASSERT_EQ(Output.Num(), Length);
		const auto Full = Reference::SteadySevenOne(Input, 4, NumFrames, ToVector(Decoder.CurrentSpeakerGains));
		// The frame limit matters for a length of 53 or more, the division for lengths that end
		// inside a frame.
		const int Written = std::min(Length / 8, NumFrames) * 8;
		for (int Index = 0; Index < Length; ++Index)
		{
			EXPECT_TRUE(SameBits(Output.GetData()[Index], Index < Written ? Full[Index] : 9.0f)) << Length << " #" << Index;
		}
	}
}

TEST_F(SevenOneDecode, AGlideIntoAShortOutputStillEndsAtTheTarget)
{
	// Lengths: two and a half frames, and none at all (no storage: the glide must not form
	// frame addresses from a null pointer).
	constexpr int NumFrames = 6;
	const auto Input = RandomSamples(NumFrames * 4, 17);
	for (int Length : {20, 0})
	{
		FSoundFieldDecoder Decoder;
		const auto Built = ToVector(Decoder.VirtualSpeakerGains);
		AlignedFloatBuffer Output = ToBuffer(std::vector<float>(Length, 9.0f));
		FScopedCheckRecorder Recorder;
		Decoder.DecodeAudioToSevenOneAndDownmixToDevice(MakePacket(4, Input), Positions(Layout(8)), Output);
		const auto Target = ToVector(Decoder.CurrentSpeakerGains);
		auto Gliding = Built;
		// The deltas are spread over all 6 frames of the packet and not over the 2 that fit, so
		// the samples written match the start of a full-length glide.
		const auto Expected = Reference::GlidingSevenOne(Input, 4, NumFrames, Gliding, Deltas(Built, Target, NumFrames));
		const int Written = (Length / 8) * 8;
		ASSERT_EQ(Output.Num(), Length);
		EXPECT_EQ(CountDifferentBits(std::vector<float>(Output.GetData(), Output.GetData() + Written),
			std::vector<float>(Expected.begin(), Expected.begin() + Written)), 0);
		for (int Index = Written; Index < Length; ++Index)
		{
			EXPECT_EQ(Output.GetData()[Index], 9.0f);
		}
		// The gains must take all 6 steps even when few or no frames are written, or the stored
		// state would stop partway through the glide.
		EXPECT_EQ(CountDifferentBits(ToVector(Decoder.PreviousSpeakerGains), Gliding), 0) << Length;
	}
}

TEST_F(SevenOneDecode, UnsupportedDeviceLayoutsGetSilence)
{
	for (int NumOutputChannels : {3, 0, -2})
	{
		FSoundFieldDecoder Decoder;
		// Built by hand because there is no default layout for these counts, and the Layout helper
		// would dereference null.
		FSoundfieldSpeakerPositionalData Device;
		Device.NumChannels = NumOutputChannels;
		AlignedFloatBuffer Output = ToBuffer(std::vector<float>(12, 9.0f));
		FScopedCheckRecorder Recorder;
		Decoder.DecodeAudioToSevenOneAndDownmixToDevice(MakePacket(4, RandomSamples(16, 2)), Device, Output);
		EXPECT_EQ(Recorder.Count("Gains"), 2) << NumOutputChannels;
		EXPECT_EQ(ToVector(Output), std::vector<float>(12, 0.0f));
		EXPECT_EQ(Decoder.MixdownChannelMap.Num(), 0);
	}
}

// A NaN compares unequal to everything, itself included, so stored NaN angles never match the next
// ones and each such block starts a new glide.
TEST_F(SevenOneDecode, AnOrientationThatIsNotANumberCountsAsAChangeEveryTime)
{
	const FQuat Bad{std::nan(""), 0.0, 0.0, 1.0};
	FSoundFieldDecoder Decoder;
	Settle(Decoder, FQuat::Identity);
	Decode(Decoder, MakePacket(4, RandomSamples(16, 3)), 8, Bad);
	EXPECT_TRUE(std::isnan(Decoder.LastListenerAngles.first) || std::isnan(Decoder.LastListenerAngles.second));
	// Compared by bits below, since NaNs are unequal to themselves and an ordinary comparison of
	// the vectors would find a difference even if nothing had changed.
	const auto AfterFirst = ToVector(Decoder.PreviousSpeakerGains);
	Decode(Decoder, MakePacket(4, RandomSamples(16, 4)), 8, Bad);
	// A second glide started from the (NaN-rotated) target, so Previous was replaced again.
	EXPECT_NE(CountDifferentBits(ToVector(Decoder.PreviousSpeakerGains), AfterFirst), 0);
	// Back to a real orientation: a glide, and finite gains once it has settled.
	Decode(Decoder, MakePacket(4, RandomSamples(16, 5)), 8, FQuat::Identity);
	// The target is computed from VirtualSpeakerGains each time and not from the current gains, so
	// the NaNs do not survive a valid orientation.
	EXPECT_EQ(ToVector(Decoder.CurrentSpeakerGains), RotatedGains(Decoder.VirtualSpeakerGains, FQuat::Identity));
}

TEST_F(SevenOneDecode, AfterADirectDecodeTheGainsAreRebuilt)
{
	// The direct decode leaves a matrix of its own shape in CurrentSpeakerGains; the 7.1 path
	// never reads it as virtual speaker gains.
	FSoundFieldDecoder Decoder;
	Settle(Decoder, FQuat::Identity);
	AlignedFloatBuffer Direct;
	// Room for the 4 frames of the packet on 2 speakers.
	Direct.AddZeroed(4 * 2);
	Decoder.DecodeAudioDirectlyToDeviceOutputPositions(MakePacket(4, RandomSamples(16, 6)), Positions(Layout(2)), Direct);
	// 4 channels × 2 speakers, where the virtual speaker matrix has 9 × 4 = 36 entries. Reusing it
	// as such would read past its end.
	ASSERT_EQ(Decoder.CurrentSpeakerGains.Num(), 8);

	constexpr int NumFrames = 10;
	const auto Input = RandomSamples(NumFrames * 4, 7);
	const auto Output = Decode(Decoder, MakePacket(4, Input), 8);
	const auto Target = RotatedGains(Decoder.VirtualSpeakerGains, FQuat::Identity);
	EXPECT_EQ(ToVector(Decoder.CurrentSpeakerGains), Target);
	// Steady from the first sample: there is no usable previous matrix to glide from, so the block
	// is decoded at the rebuilt target.
	EXPECT_EQ(CountDifferentBits(Output, Reference::SteadySevenOne(Input, 4, NumFrames, Target)), 0);
}

TEST_F(SevenOneDecode, YawTurnsTheFieldTheSameWayOnBothPaths)
{
	// A plane wave from straight ahead under a device yaw of ±90°: on both paths the same
	// side carries more energy, and the sides swap with the sign of the yaw.
	constexpr int NumFrames = 16;
	const auto Packet = MakePacket(4, FromAhead(NumFrames));
	// The centre and the low-frequency channel (2 and 3) are left out because they belong to
	// neither side.
	const int Left[] = {0, 4, 6}, Right[] = {1, 5, 7}; // FL, BL, SL against FR, BR, SR
	// Positive when the left speakers carry more energy. Squaring makes the result independent of
	// the polarity of the samples.
	auto Balance = [&](const std::vector<float>& Output)
	{
		double LeftEnergy = 0.0, RightEnergy = 0.0;
		for (int Frame = 0; Frame < NumFrames; ++Frame)
		{
			for (int Index = 0; Index < 3; ++Index)
			{
				LeftEnergy += double(Output[Frame * 8 + Left[Index]]) * Output[Frame * 8 + Left[Index]];
				RightEnergy += double(Output[Frame * 8 + Right[Index]]) * Output[Frame * 8 + Right[Index]];
			}
		}
		return LeftEnergy - RightEnergy;
	};

	double DirectBalance[2], SevenOneBalance[2];
	const double Yaws[2] = {90.0, -90.0};
	for (int Index = 0; Index < 2; ++Index)
	{
		const FQuat Yaw = AxisAngle(0, 0, 1, Yaws[Index]);
		FSoundFieldDecoder Direct;
		AlignedFloatBuffer DirectOutput;
		DirectOutput.AddZeroed(NumFrames * 8);
		Direct.DecodeAudioDirectlyToDeviceOutputPositions(Packet, Positions(Layout(8), Yaw), DirectOutput);
		DirectBalance[Index] = Balance(ToVector(DirectOutput));

		FSoundFieldDecoder SevenOne;
		// Settled first so that the measured block is steady. A glide from the unrotated gains
		// would blend two orientations into the balance.
		Settle(SevenOne, Yaw);
		SevenOneBalance[Index] = Balance(Decode(SevenOne, Packet, 8, Yaw));
	}
	for (int Index = 0; Index < 2; ++Index)
	{
		// A clear imbalance is required first, because the sign of a value near zero would say
		// nothing about direction.
		EXPECT_GT(std::abs(DirectBalance[Index]), 0.1) << Yaws[Index];
		EXPECT_GT(std::abs(SevenOneBalance[Index]), 0.1) << Yaws[Index];
		EXPECT_EQ(DirectBalance[Index] > 0, SevenOneBalance[Index] > 0) << "yaw " << Yaws[Index];
	}
	EXPECT_NE(DirectBalance[0] > 0, DirectBalance[1] > 0);
	EXPECT_NE(SevenOneBalance[0] > 0, SevenOneBalance[1] > 0);
	// A positive yaw turns the field towards the left on this engine's convention.
	EXPECT_GT(DirectBalance[0], 0.0);
}

TEST_F(SevenOneDecode, APacketTooLongForItsIntermediateIsRefused)
{
	// 2^30 samples of first order are 2^28 frames, whose 8-channel intermediate would need 2^31
	// samples. The samples are never touched, so their pages are never made real.
	FAmbisonicsSoundfieldBuffer Packet;
	Packet.NumChannels = 4;
	// 4 GiB of floats are reserved without being initialised. AddZeroed would write to all of
	// them.
	Packet.AudioBuffer.AddUninitialized(1 << 30);
	// The limit applies to both routes, the direct write to 8 channels and the mixdown to 2.
	for (int NumOutputChannels : {8, 2})
	{
		FSoundFieldDecoder Decoder;
		AlignedFloatBuffer Output = ToBuffer(std::vector<float>(16, 9.0f));
		FScopedCheckRecorder Recorder;
		Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Packet, Positions(Layout(NumOutputChannels)), Output);
		EXPECT_EQ(Recorder.Count("NumFrames <= MaxSevenOneFrames"), 1) << NumOutputChannels;
		EXPECT_EQ(Recorder.GetReports().size(), 1u);
		EXPECT_EQ(Recorder.GetReports()[0].File,
			"Runtime/SoundFieldRendering/Private/SevenOne/SoundFieldDecoderSevenOne.cpp");
		// Unlike input with too few channels, a refused packet leaves the output as it was and
		// does not clear it.
		EXPECT_EQ(ToVector(Output), std::vector<float>(16, 9.0f));
		EXPECT_EQ(Decoder.LastListenerAngles.first, -999.0);
		EXPECT_EQ(Decoder.SevenOneScratchBuffer.Num(), 0);
	}
}

TEST_F(SevenOneDecode, AnEightChannelDeviceMayDecodeOverItsOwnInput)
{
	// Decoding into the packet's own samples gives what a separate output gets, for a steady
	// and a gliding block; a 4-channel packet has room for half its frames only.
	constexpr int NumFrames = 10;
	// A yaw of 45°: the components are the sine and cosine of 22.5°.
	const FQuat Turned{0.0, 0.0, 0.38268343236, 0.92387953251};
	for (int NumChannels : {9, 4})
	{
		for (bool bSettled : {true, false})
		{
			const auto Input = RandomSamples(NumFrames * NumChannels, 30 + NumChannels);
			FSoundFieldDecoder Separate, InPlace;
			if (bSettled)
			{
				Settle(Separate, Turned);
				Settle(InPlace, Turned);
			}
			// As long as the packet's own buffer, so that both decoders meet the same limit: 90
			// samples hold all 10 output frames, while 40 hold only 5.
			AlignedFloatBuffer Output = ToBuffer(std::vector<float>(NumFrames * NumChannels, 9.0f));
			Separate.DecodeAudioToSevenOneAndDownmixToDevice(MakePacket(NumChannels, Input),
				Positions(Layout(8), Turned), Output);
			FAmbisonicsSoundfieldBuffer Packet = MakePacket(NumChannels, Input);
			FScopedCheckRecorder Recorder;
			// With 4 channels, output frame 1 covers samples 8 to 15, where input frames 2 and 3
			// lie. A plain forward pass would overwrite them before reading them.
			InPlace.DecodeAudioToSevenOneAndDownmixToDevice(Packet, Positions(Layout(8), Turned), Packet.AudioBuffer);
			// Only the 4-channel packet is shorter than the 80 samples needed, so it alone reports
			// a check.
			EXPECT_EQ(Recorder.GetReports().size(), NumChannels < 8 ? 1u : 0u);
			// Evaluated from left to right: 9 channels give 8 · 10 / 8 · 8 = 80, and 4 channels
			// give 40 / 8 · 8 = 40.
			const int Written = std::min(NumChannels, 8) * NumFrames / 8 * 8;
			std::vector<float> Expected = ToVector(Output);
			// Past the decoded frames the shared buffer still holds its input where the separate
			// one holds 9s. For 9 channels these are samples 80 to 89, for 4 channels there are
			// none.
			std::copy(Input.begin() + Written, Input.end(), Expected.begin() + Written);
			EXPECT_EQ(CountDifferentBits(ToVector(Packet.AudioBuffer), Expected), 0)
				<< NumChannels << " channels, settled " << bSettled;
			EXPECT_EQ(CountDifferentBits(ToVector(InPlace.PreviousSpeakerGains), ToVector(Separate.PreviousSpeakerGains)), 0);
		}
	}
}
