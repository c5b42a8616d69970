// Soak: encoders, decoders and rotations driven for many blocks with the orientation changing
// in every block. Output stays finite and within bounds that follow from the gains, every 7.1
// glide ends within rounding of the gains rotated directly from the built ones (so no error
// piles up however many glides there are), and after warm-up nothing is allocated or freed.
//
// SFR_SOAK_BLOCKS=<n> runs n blocks instead of the short default (docs/Reliability.md).
#include "AudioMixerDevice.h"
#include "Memory/Memory.h"
#include "Layouts.h"
#include "Assertions/CheckRecorder.h"
#include "ReliabilitySupport.h"
#include "SoundFieldDecoder.h"
#include "SoundFieldEncoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

using namespace TestSupport;

namespace
{
	constexpr int32 NumFrames = 128;
	constexpr int NumDefaultBlocks = 2000;
	constexpr int NumWarmUpBlocks = 4;
	constexpr double Slack = 1e-5; // relative room for the rounding of sums and rotations

	int NumSoakBlocks()
	{
		const char* Value = std::getenv("SFR_SOAK_BLOCKS");
		if (Value == nullptr || *Value == '\0')
		{
			return NumDefaultBlocks;
		}
		const long Parsed = std::strtol(Value, nullptr, 10);
		return Parsed > NumWarmUpBlocks ? static_cast<int>(Parsed) : NumDefaultBlocks;
	}

	// Euclidean length of channels 1 to 3 of a first-order frame.
	double VectorLength(const float* Frame)
	{
		return std::sqrt(double(Frame[1]) * Frame[1] + double(Frame[2]) * Frame[2] + double(Frame[3]) * Frame[3]);
	}

	// One encoder from a default speaker layout, its packet decoded straight to another layout.
	struct FEncodeAndDecode
	{
		FEncodeAndDecode(const Audio::FMixerDevice& Device, int32 NumInputs, int32 Order, int32 NumOutputs)
			: InputLayout(*Device.GetDefaultPositionMap(NumInputs)), OutputLayout(*Device.GetDefaultPositionMap(NumOutputs))
		{
			Settings.Order = Order;
			Input.AddZeroed(NumFrames * NumInputs);
			Output.AddZeroed(NumFrames * NumOutputs);
			for (int32 Index = 0; Index < InputLayout.Num(); ++Index)
			{
				const int32 Channel = InputLayout[Index].Channel;
				NumEncodedInputs += (Channel == 3 || (Channel == 2 && NumInputs != 1)) ? 0 : 1;
			}
		}

		void Run(std::mt19937& Random, const FQuat& Listener, const FQuat& Device)
		{
			FillRandom(Input, Random);
			Encoder.EncodeAudioDirectlyFromOutputPositions(
				Input, TestSupport::Positions(InputLayout, Listener), Settings, Packet);
			std::memset(Output.GetData(), 0, sizeof(float) * Output.Num());
			Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Packet, TestSupport::Positions(OutputLayout, Device), Output);
		}

		// SN3D gains are at most 1 in size and every row is scaled by √(1/channels): inputs in
		// [−1, 1] give |ambisonic sample| ≤ encoded inputs × row scale. Each speaker row is
		// scaled by √(1/speakers): |speaker sample| ≤ channels × row scale × max |ambisonic sample|.
		void ExpectBounded() const
		{
			const int32 NumAmbi = Packet.NumChannels;
			const double EncoderBound = NumEncodedInputs * std::sqrt(1.0 / NumAmbi) * (1 + Slack);
			const double Ambisonic = MaxAbs(Packet.AudioBuffer);
			EXPECT_LE(Ambisonic, EncoderBound);
			EXPECT_LE(MaxAbs(Output), NumAmbi * std::sqrt(1.0 / OutputLayout.Num()) * Ambisonic * (1 + Slack));
		}

		const TArray<FSpeakerPositionInfo>& InputLayout;
		const TArray<FSpeakerPositionInfo>& OutputLayout;
		FAmbisonicsSoundfieldSettings Settings;
		AlignedFloatBuffer Input;
		FSoundFieldEncoder Encoder;
		FAmbisonicsSoundfieldBuffer Packet;
		FSoundFieldDecoder Decoder;
		AlignedFloatBuffer Output;
		int NumEncodedInputs = 0;
	};

	// One 7.1 decoder and what the test knows about its glides.
	struct FSevenOne
	{
		FSevenOne(const Audio::FMixerDevice& Device, int32 NumOutputs) : Layout(*Device.GetDefaultPositionMap(NumOutputs))
		{
			Output.AddZeroed(NumFrames * NumOutputs);
			Target.reserve(36);
			PreviousTarget.assign(Decoder.VirtualSpeakerGains.GetData(), Decoder.VirtualSpeakerGains.GetData() + 36);
			// A rotation keeps channel 0 and the length of channels 1 to 3; a glide blends two
			// such rows. So a row never weighs a frame by more than |g0| + |g1..3| · √3 when
			// every sample lies in [−1, 1] × the block's largest sample.
			for (int32 Row = 0; Row < 8; ++Row)
			{
				const float* Gains = Decoder.VirtualSpeakerGains.GetData() + Row * 4;
				RowBound = std::fmax(RowBound, std::fabs(Gains[0]) + VectorLength(Gains) * std::sqrt(3.0));
			}
		}

		void Run(const FAmbisonicsSoundfieldBuffer& Packet, const FQuat& Device)
		{
			Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Packet, TestSupport::Positions(Layout, Device), Output);
		}

		// Checks after a block that changed the orientation Q = Device ⊗ Packet.
		void ExpectGlideEndsAtTarget(const FAmbisonicsSoundfieldBuffer& Packet, const FQuat& Device)
		{
			RotatedVirtualGains(Decoder.VirtualSpeakerGains, Multiply(Device, Packet.Rotation), Target);
			const float* Current = Decoder.CurrentSpeakerGains.GetData();
			const float* GlideEnd = Decoder.PreviousSpeakerGains.GetData();
			int NumDifferent = 0;
			for (int Index = 0; Index < 36; ++Index)
			{
				NumDifferent += Current[Index] == Target[Index] ? 0 : 1;
			}
			// The target is rebuilt from the built gains on every change, never from the last one.
			EXPECT_EQ(NumDifferent, 0);
			// Rows 0 to 7 stepped NumFrames times: each step rounds once, whatever came before.
			for (int Index = 0; Index < 32; ++Index)
			{
				MaxGlideEndError = std::fmax(MaxGlideEndError, std::fabs(double(GlideEnd[Index]) - Target[Index]));
			}
			if (Layout.Num() == 8)
			{
				// Frame 0 is decoded with the previous target itself: each glide starts exactly
				// where the last one was heading.
				for (int Speaker = 0; Speaker < 8; ++Speaker)
				{
					const float* Gains = PreviousTarget.data() + Speaker * 4;
					const float* In = Packet.AudioBuffer.GetData();
					const double Sum = double(Gains[0]) * In[0] + double(Gains[1]) * In[1] + double(Gains[2]) * In[2]
						+ double(Gains[3]) * In[3];
					NumStartMismatches += Output.GetData()[Speaker] == static_cast<float>(Sum) ? 0 : 1;
				}
			}
			PreviousTarget.swap(Target);
		}

		void ExpectBounded(float MaxInput) const
		{
			double MixFactor = 1.0;
			if (Layout.Num() != 8)
			{
				// The mixdown adds, into each device channel, the 8 channels weighted by the map.
				MixFactor = 0.0;
				for (int32 Dest = 0; Dest < Layout.Num(); ++Dest)
				{
					double Column = 0.0;
					for (int32 Source = 0; Source < 8; ++Source)
					{
						Column += std::fabs(Decoder.MixdownChannelMap.GetData()[Source * Layout.Num() + Dest]);
					}
					MixFactor = std::fmax(MixFactor, Column);
				}
			}
			EXPECT_LE(MaxAbs(Output), RowBound * MaxInput * MixFactor * (1 + Slack));
		}

		const TArray<FSpeakerPositionInfo>& Layout;
		FSoundFieldDecoder Decoder;
		AlignedFloatBuffer Output;
		std::vector<float> Target;
		std::vector<float> PreviousTarget;
		double RowBound = 0.0;
		double MaxGlideEndError = 0.0;
		int NumStartMismatches = 0;
		int NumGlides = 0;
	};
}

TEST(Soak, ManyBlocksWithAnOrientationChangeInEveryBlockStayFiniteBoundedAndAllocationFree)
{
	const int NumBlocks = NumSoakBlocks();
	Audio::FMixerDevice Device;
	std::mt19937 Random(77);
	FOrientationWalk ListenerWalk(1), DeviceWalk(2), PacketWalk(3), RotationWalk(4), BedWalk(5);
	FScopedCheckRecorder Recorder;

	std::vector<std::unique_ptr<FEncodeAndDecode>> Chains;
	Chains.push_back(std::make_unique<FEncodeAndDecode>(Device, 8, 1, 2));
	Chains.push_back(std::make_unique<FEncodeAndDecode>(Device, 6, 2, 4));
	Chains.push_back(std::make_unique<FEncodeAndDecode>(Device, 8, 3, 8));
	Chains.push_back(std::make_unique<FEncodeAndDecode>(Device, 12, 4, 6));
	Chains.push_back(std::make_unique<FEncodeAndDecode>(Device, 12, 5, 12));
	Chains.push_back(std::make_unique<FEncodeAndDecode>(Device, 1, 3, 2));

	std::vector<std::unique_ptr<FSevenOne>> SevenOnes;
	for (int32 NumOutputs : {8, 1, 2, 4, 6, 12})
	{
		SevenOnes.push_back(std::make_unique<FSevenOne>(Device, NumOutputs));
	}
	// The first-order packet of the order-1 chain feeds the 7.1 decoders, under its own
	// orientation.
	FAmbisonicsSoundfieldBuffer& FirstOrder = Chains[0]->Packet;

	AlignedFloatBuffer Rotated;
	Rotated.AddZeroed(NumFrames * 4);
	FAmbisonicsSoundfieldBuffer Bed;
	Bed.NumChannels = 4;
	Bed.AudioBuffer.AddZeroed(NumFrames * 4);
	FQuat BedStart = FQuat::Identity;

	std::unique_ptr<FScopedAllocationCounter> Counter;
	int64 LiveBytesAfterWarmUp = 0;
	int NumLiveBytesChanges = 0;
	int NumRotationMismatches = 0;
	for (int Block = 0; Block < NumBlocks; ++Block)
	{
		if (Block == NumWarmUpBlocks)
		{
			Counter = std::make_unique<FScopedAllocationCounter>();
			LiveBytesAfterWarmUp = FMemory::GetCounters().LiveBytes;
		}
		else if (Block > NumWarmUpBlocks && Block % 256 == 0)
		{
			NumLiveBytesChanges += FMemory::GetCounters().LiveBytes == LiveBytesAfterWarmUp ? 0 : 1;
		}

		const FQuat Listener = ListenerWalk.Next();
		const FQuat DeviceRotation = DeviceWalk.Next();
		for (const auto& Chain : Chains)
		{
			Chain->Run(Random, Listener, DeviceRotation);
			ASSERT_TRUE(AllFinite(Chain->Packet.AudioBuffer) && AllFinite(Chain->Output)) << "block " << Block;
			Chain->ExpectBounded();
		}

		FirstOrder.Rotation = PacketWalk.Next();
		const float MaxInput = MaxAbs(FirstOrder.AudioBuffer);
		for (const auto& SevenOne : SevenOnes)
		{
			const auto AnglesBefore = SevenOne->Decoder.LastListenerAngles;
			SevenOne->Run(FirstOrder, DeviceRotation);
			ASSERT_TRUE(AllFinite(SevenOne->Output)) << "block " << Block;
			SevenOne->ExpectBounded(MaxInput);
			if (SevenOne->Decoder.LastListenerAngles != AnglesBefore)
			{
				++SevenOne->NumGlides;
				SevenOne->ExpectGlideEndsAtTarget(FirstOrder, DeviceRotation);
			}
		}

		// Rotations keep channel 0 and the length of channels 1 to 3 (the bed's blends of two
		// rotations can only shorten it), frame by frame.
		std::memcpy(Rotated.GetData(), FirstOrder.AudioBuffer.GetData(), sizeof(float) * Rotated.Num());
		const auto Euler = RotationWalk.Next().Euler();
		FSoundFieldDecoder::FoaRotationInPlace(
			Rotated, static_cast<float>(Euler.X), static_cast<float>(Euler.Y), static_cast<float>(Euler.Z));
		const FQuat BedEnd = BedWalk.Next();
		FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(FirstOrder, Bed, BedEnd, BedStart);
		BedStart = BedEnd;
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			const float* In = FirstOrder.AudioBuffer.GetData() + Frame * 4;
			const float* Turned = Rotated.GetData() + Frame * 4;
			const float* Blended = Bed.AudioBuffer.GetData() + Frame * 4;
			const double Length = VectorLength(In);
			const bool bTurnedKeeps = Turned[0] == In[0] && std::fabs(VectorLength(Turned) - Length) <= Slack * (Length + 1e-3);
			const bool bBlendedKeeps = Blended[0] == In[0] && VectorLength(Blended) <= Length * (1 + Slack) + 1e-6;
			NumRotationMismatches += bTurnedKeeps && bBlendedKeeps ? 0 : 1;
		}
	}

	EXPECT_EQ(NumRotationMismatches, 0);
	const double GlideTolerance = NumFrames * 0x1p-24; // one rounding per step, far above what is seen
	for (const auto& SevenOne : SevenOnes)
	{
		SCOPED_TRACE(SevenOne->Layout.Num());
		EXPECT_EQ(SevenOne->NumGlides, NumBlocks);
		EXPECT_LE(SevenOne->MaxGlideEndError, GlideTolerance);
		EXPECT_EQ(SevenOne->NumStartMismatches, 0);
	}
	ASSERT_NE(Counter, nullptr);
	EXPECT_EQ(Counter->Allocations(), 0u);
	EXPECT_EQ(Counter->Frees(), 0u);
	EXPECT_EQ(Counter->LiveBytesDelta(), 0);
	EXPECT_EQ(NumLiveBytesChanges, 0);
	EXPECT_TRUE(Recorder.IsEmpty());

	RecordProperty("SoakBlocks", NumBlocks);
	std::cout << "soak: " << NumBlocks << " blocks of " << NumFrames << " frames through " << Chains.size()
			  << " encoders and direct decoders, " << SevenOnes.size() << " 7.1 decoders and two rotations; largest 7.1"
			  << " glide end error " << SevenOnes[0]->MaxGlideEndError << "\n";
}
