// Every input that the decode cannot use as it stands: the report, then only what stays inside
// the arrays. Run under the address sanitizer, these also show that nothing reads or writes
// past an array's end.
#include "SoundFieldDecoder.h"

#include "DecoderTestSupport.h"
#include "Layouts.h"
#include "Assertions/CheckRecorder.h"
#include "Reference/DecodeReference.h"

#include <gtest/gtest.h>

using namespace TestSupport;
using TestSupport::MakeLayout;
using TestSupport::Positions;

namespace
{
	// The recorder is asked for reports by the text of the failed condition, so these strings must
	// match the decoder's and the array's checks character for character and change together with
	// them.
	const char* const UnsupportedCount = "!\"Enclosing block should never be called\"";
	const char* const OutputLength = "OutputData.Num() == NumFrames * NumOutputChannels";
	const char* const IndexCheck = "(Index >= 0) & (Index < ArrayNum)";

	TArray<FSpeakerPositionInfo> Stereo()
	{
		return MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}});
	}
}

TEST(DirectDecodeBadInput, UnsupportedChannelCountsDecodeChannelZeroOnly)
{
	// Order-0 rows: 1 · G in the first element, so each output gets G · channel 0 of each frame.
	for (int NumChannels : {1, 2, 3, 5, 7, 10, 100})
	{
		constexpr int NumFrames = 4;
		const auto Input = RandomSamples(NumFrames * NumChannels, NumChannels);
		FScopedCheckRecorder Recorder;
		FSoundFieldDecoder Decoder;
		const auto Layout = Stereo();
		AlignedFloatBuffer Output;
		Output.AddZeroed(NumFrames * 2);
		Decoder.DecodeAudioDirectlyToDeviceOutputPositions(MakePacket(NumChannels, Input), Positions(Layout), Output);
		EXPECT_EQ(Recorder.Count(UnsupportedCount), 1) << NumChannels;
		EXPECT_EQ(Recorder.GetReports().size(), 1u);
		// The matrix keeps the packet's full width even for an unsupported count: 7 channels and 2
		// speakers make 14 gains, of which only elements 0 and 7 are not zero.
		ASSERT_EQ(Decoder.CurrentSpeakerGains.Num(), NumChannels * 2);
		for (int Speaker = 0; Speaker < 2; ++Speaker)
		{
			// G is 1/√L for L speakers: 0.70710677 for this pair, 0.5 for four.
			EXPECT_EQ(Decoder.CurrentSpeakerGains.GetData()[Speaker * NumChannels], 0.70710677f);
			for (int Channel = 1; Channel < NumChannels; ++Channel)
			{
				EXPECT_EQ(Decoder.CurrentSpeakerGains.GetData()[Speaker * NumChannels + Channel], 0.0f);
			}
		}
		for (int Frame = 0; Frame < NumFrames; ++Frame)
		{
			for (int Speaker = 0; Speaker < 2; ++Speaker)
			{
				EXPECT_FLOAT_EQ(Output.GetData()[Frame * 2 + Speaker], 0.70710677f * Input[Frame * NumChannels])
					<< NumChannels;
			}
		}
	}
}

TEST(DirectDecodeBadInput, NegativeChannelCountDecodesNothing)
{
	FScopedCheckRecorder Recorder;
	FSoundFieldDecoder Decoder;
	const auto Layout = Stereo();
	// The decode adds to what the output holds, so a prefilled buffer shows both a stray write and
	// a buffer that was cleared.
	AlignedFloatBuffer Output = ToBuffer({1, 2, 3, 4});
	Decoder.DecodeAudioDirectlyToDeviceOutputPositions(MakePacket(-4, RandomSamples(16, 1)), Positions(Layout), Output);
	EXPECT_EQ(Recorder.Count(UnsupportedCount), 1);
	EXPECT_EQ(ToVector(Output), (std::vector<float>{1, 2, 3, 4}));
	// The gains are still as the constructor left them: Current equal to the virtual speakers' and
	// Previous empty. The decode must give up before it touches either.
	EXPECT_TRUE(Decoder.CurrentSpeakerGains == Decoder.VirtualSpeakerGains);
	EXPECT_EQ(Decoder.PreviousSpeakerGains.Num(), 0);
}

TEST(DirectDecodeBadInput, ZeroOrNegativeOutputChannelsAddNothing)
{
	for (int NumOutputChannels : {0, -3})
	{
		FScopedCheckRecorder Recorder;
		FSoundFieldDecoder Decoder;
		const auto Layout = Stereo();
		FSoundfieldSpeakerPositionalData Output = Positions(Layout);
		Output.NumChannels = NumOutputChannels;
		// The packet holds two frames, so the expected length is 0 or -6 and never the 4 given
		// here. That is why the length report comes on top of the one about the channel count.
		AlignedFloatBuffer OutputData = ToBuffer({1, 2, 3, 4});
		Decoder.DecodeAudioDirectlyToDeviceOutputPositions(MakePacket(4, RandomSamples(8, 2)), Output, OutputData);
		EXPECT_EQ(Recorder.Count("NumOutputChannels > 0"), 1);
		EXPECT_EQ(Recorder.Count(OutputLength), 1);
		EXPECT_EQ(Recorder.GetReports().size(), 2u);
		EXPECT_EQ(ToVector(OutputData), (std::vector<float>{1, 2, 3, 4}));
		// Unlike a negative input count, this case gets as far as the gains: the initial 36 move
		// to Previous and an empty matrix takes their place.
		EXPECT_EQ(Decoder.CurrentSpeakerGains.Num(), 0); // rewritten, empty
		EXPECT_EQ(Decoder.PreviousSpeakerGains.Num(), 36);
	}
}

TEST(DirectDecodeBadInput, ShortOutputGetsOnlyTheWholeFramesThatFit)
{
	constexpr int NumFrames = 5;
	const auto Layout = MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}, {4, 210, 0, 1}});
	const auto Input = RandomSamples(NumFrames * 9, 3);
	// Five frames for three speakers need 15 elements. Lengths 0, 1 and 2 hold no whole frame, 3
	// holds one, 7 holds two and 14 holds four; the elements left over must keep their prefill.
	for (int OutputLengthValue : {0, 1, 2, 3, 7, 14})
	{
		const auto Prefill = RandomSamples(OutputLengthValue, 4);
		FScopedCheckRecorder Recorder;
		FSoundFieldDecoder Decoder;
		AlignedFloatBuffer Output = ToBuffer(Prefill);
		Decoder.DecodeAudioDirectlyToDeviceOutputPositions(MakePacket(9, Input), Positions(Layout), Output);
		EXPECT_EQ(Recorder.Count(OutputLength), 1);
		EXPECT_EQ(Output.Num(), OutputLengthValue);

		const int FramesThatFit = OutputLengthValue / 3;
		auto Expected = Prefill;
		// The reference loop runs on the decoder's own gains, so this comparison checks which
		// elements are written and with what sums, not whether the gains themselves are right.
		Reference::DirectDecode(FramesThatFit, 3, Input.data(), 9, Decoder.CurrentSpeakerGains.GetData(), Expected.data());
		EXPECT_EQ(CountDifferentBits(ToVector(Output), Expected), 0) << OutputLengthValue;
	}
}

TEST(DirectDecodeBadInput, LongOutputKeepsItsFurtherElements)
{
	constexpr int NumFrames = 3;
	const auto Layout = Stereo();
	const auto Input = RandomSamples(NumFrames * 4, 5);
	// Three frames for two speakers fill 6 of these 11 elements. The wrong length is reported, yet
	// all three frames are decoded and the last five elements stay as they were.
	const auto Prefill = RandomSamples(NumFrames * 2 + 5, 6);
	FScopedCheckRecorder Recorder;
	FSoundFieldDecoder Decoder;
	AlignedFloatBuffer Output = ToBuffer(Prefill);
	Decoder.DecodeAudioDirectlyToDeviceOutputPositions(MakePacket(4, Input), Positions(Layout), Output);
	EXPECT_EQ(Recorder.Count(OutputLength), 1);
	auto Expected = Prefill;
	Reference::DirectDecode(NumFrames, 2, Input.data(), 4, Decoder.CurrentSpeakerGains.GetData(), Expected.data());
	EXPECT_EQ(CountDifferentBits(ToVector(Output), Expected), 0);
	for (int Index = NumFrames * 2; Index < Output.Num(); ++Index)
	{
		EXPECT_EQ(Output.GetData()[Index], Prefill[Index]);
	}
}

TEST(DirectDecodeBadInput, NullPositionsAddNothing)
{
	FScopedCheckRecorder Recorder;
	FSoundFieldDecoder Decoder;
	FSoundfieldSpeakerPositionalData Output;
	Output.NumChannels = 2;
	Output.ChannelPositions = nullptr;
	const auto Prefill = RandomSamples(4, 7);
	AlignedFloatBuffer OutputData = ToBuffer(Prefill);
	Decoder.DecodeAudioDirectlyToDeviceOutputPositions(MakePacket(4, RandomSamples(8, 8)), Output, OutputData);
	EXPECT_EQ(Recorder.Count("OutputPositions.ChannelPositions"), 1);
	EXPECT_EQ(Recorder.GetReports().size(), 1u);
	EXPECT_EQ(ToVector(OutputData), Prefill);
	// A matrix of the usual size, 2 speakers by 4 channels, is still written, but all zero. The
	// initial gains move to Previous, so the decoder's state advances as for an ordinary block.
	EXPECT_EQ(ToVector(Decoder.CurrentSpeakerGains), std::vector<float>(8, 0.0f));
	EXPECT_TRUE(Decoder.PreviousSpeakerGains == Decoder.VirtualSpeakerGains);
}

TEST(DirectDecodeBadInput, ShortPositionListDecodesTheChannelsThatHaveAPosition)
{
	// Four output channels, two positions: the missing two are reported one by one and
	// receive nothing; the first two decode as they would with a full list.
	constexpr int NumFrames = 6;
	const auto Layout = Stereo();
	FSoundfieldSpeakerPositionalData Output = Positions(Layout);
	// Claims more channels than the layout has positions, so indices 2 and 3 fall outside the
	// list.
	Output.NumChannels = 4;
	const auto Input = RandomSamples(NumFrames * 16, 9);
	const auto Prefill = RandomSamples(NumFrames * 4, 10);

	FScopedCheckRecorder Recorder;
	FSoundFieldDecoder Decoder;
	AlignedFloatBuffer OutputData = ToBuffer(Prefill);
	Decoder.DecodeAudioDirectlyToDeviceOutputPositions(MakePacket(16, Input), Output, OutputData);
	ASSERT_EQ(Recorder.Count(IndexCheck), 2);
	EXPECT_EQ(Recorder.GetReports().size(), 2u);
	EXPECT_EQ(Recorder.GetReports()[0].Message, "Array index out of bounds: 2 from an array of size 2");
	EXPECT_EQ(Recorder.GetReports()[1].Message, "Array index out of bounds: 3 from an array of size 2");

	// Rows as for four speakers (G = 0.5) with the last two zero.
	std::vector<FSpeakerPositionInfo> Speakers = ToVector(Layout);
	// The added speakers stand in for the missing positions: they raise the count to four, which
	// sets G to 1/√4, while their own rows come out zero. Their channel numbers matter, since a
	// channel that the direct decode does not leave out would get gains of its own.
	Speakers.push_back({2, 0, 0, 1});
	Speakers.push_back({3, 0, 0, 1});
	const auto Gains = Reference::DirectDecodeGains(3, 16, Speakers, Vy::Math::TQuat<double>::Identity);
	EXPECT_EQ(CountDifferentBits(ToVector(Decoder.CurrentSpeakerGains), Gains), 0);
	auto Expected = Prefill;
	Reference::DirectDecode(NumFrames, 4, Input.data(), 16, Gains.data(), Expected.data());
	EXPECT_EQ(CountDifferentBits(ToVector(OutputData), Expected), 0);
	for (int Frame = 0; Frame < NumFrames; ++Frame)
	{
		EXPECT_EQ(OutputData.GetData()[Frame * 4 + 2], Prefill[Frame * 4 + 2]);
		EXPECT_EQ(OutputData.GetData()[Frame * 4 + 3], Prefill[Frame * 4 + 3]);
	}
}

TEST(DirectDecodeBadInput, ALongerPositionListIsReadOnlyAsFarAsNeeded)
{
	FScopedCheckRecorder Recorder;
	const auto Layout = MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}, {4, 210, 0, 1}});
	FSoundfieldSpeakerPositionalData Output = Positions(Layout);
	// Fewer channels than positions is no error: the third position is ignored without a report,
	// and the matrix has 2 × 4 = 8 gains.
	Output.NumChannels = 2;
	FSoundFieldDecoder Decoder;
	AlignedFloatBuffer OutputData;
	OutputData.AddZeroed(2);
	Decoder.DecodeAudioDirectlyToDeviceOutputPositions(MakePacket(4, {1, 0, 0, 1}), Output, OutputData);
	EXPECT_TRUE(Recorder.IsEmpty());
	EXPECT_EQ(Decoder.CurrentSpeakerGains.Num(), 8);
}

TEST(DirectDecodeBadInput, ACorruptChannelCountAboveTheSampleCountAllocatesNothing)
{
	// A packet loaded from a corrupt stream may carry any channel count. One larger than its
	// samples holds no frame: nothing is decoded, and no gain matrix of that width is built.
	for (int NumChannels : {1 << 20, 2147483647})
	{
		FScopedCheckRecorder Recorder;
		FSoundFieldDecoder Decoder;
		const auto Layout = Stereo();
		AlignedFloatBuffer Output = ToBuffer({1, 2, 3, 4});
		const auto Packet = MakePacket(NumChannels, RandomSamples(64, 3));
		// Starts after the packet, layout and output are built, as those allocate. With 64
		// samples, either channel count leaves 64 / NumChannels = 0 whole frames, and the larger
		// one is the int32 maximum, so even doubling it for two speakers would overflow.
		const FScopedAllocationCounter Counter;
		Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Packet, Positions(Layout), Output);
		EXPECT_EQ(Counter.Allocations(), 0u) << NumChannels;
		EXPECT_EQ(Recorder.Count(UnsupportedCount), 1);
		EXPECT_EQ(ToVector(Output), (std::vector<float>{1, 2, 3, 4}));
		EXPECT_TRUE(Decoder.CurrentSpeakerGains == Decoder.VirtualSpeakerGains);
	}
}

TEST(DirectDecodeBadInput, DecodingIntoThePacketsOwnSamplesIsRefused)
{
	// Four frames of first order decoded to 4 speakers would add into samples still to be read.
	const auto Layout = MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}, {4, 250, 0, 1}, {5, 110, 0, 1}});
	// Four channels in and four speakers out make the packet's 16 samples exactly the right output
	// length. The length check therefore passes, and the shared buffer is the only thing to
	// report.
	FSoundFieldDecoder Decoder;
	const auto Input = RandomSamples(16, 21);
	FAmbisonicsSoundfieldBuffer Packet = MakePacket(4, Input);
	const auto GainsBefore = ToVector(Decoder.CurrentSpeakerGains);
	FScopedCheckRecorder Recorder;
	Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Packet, Positions(Layout), Packet.AudioBuffer);
	EXPECT_EQ(Recorder.Count("&OutputData != &InputData.AudioBuffer"), 1);
	EXPECT_EQ(Recorder.GetReports().size(), 1u);
	// Both the samples and the gains must be as before, so the refusal has to come ahead of any
	// change to the decoder's state.
	EXPECT_EQ(ToVector(Packet.AudioBuffer), Input);
	EXPECT_EQ(ToVector(Decoder.CurrentSpeakerGains), GainsBefore);
}
