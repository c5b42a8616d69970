// The program's stages in process: once the first blocks have sized the buffers, carrying a
// block through encode, pan, packet saving and loading and both decode paths allocates nothing.
#include "Decoding.h"
#include "Encoding.h"
#include "HostEngine.h"
#include "NamedLayouts.h"
#include "Orientation.h"
#include "PacketCarrier.h"
#include "Panning.h"

#include "Memory/Memory.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>

TEST(SoundFieldProgramStages, SteadyBlocksAllocateNothing)
{
	const FHostEngine Host;
	const FSpeakerLayout Bed = *FindNamedLayout("7.1");
	const FSpeakerLayout Out = *FindNamedLayout("7.1.4");
	FEncodeStage Encoder(Bed, 1);
	FPanner Panner(1);
	FPacketCarrier Carrier;
	FDecodeStage Direct(Out, EDecodePath::Direct);
	FDecodeStage Virtual(Out, EDecodePath::VirtualSevenOne);
	const FOrientationPath Turn{FOrientation{0.0, 0.0, 0.0}, FOrientation{90.0, 10.0, 0.0}};
	const FDirectionPath Circle{FClockwiseDegrees{0.0f, 0.0f}, FClockwiseDegrees{360.0f, 20.0f}};

	constexpr int32 BlockFrames = 512;
	constexpr int64 TotalFrames = BlockFrames * 8;
	AlignedFloatBuffer Speakers;
	AlignedFloatBuffer Mono;
	FAmbisonicsSoundfieldBuffer Packet;
	AlignedFloatBuffer DirectOut;
	AlignedFloatBuffer VirtualOut;
	for (int32 Frame = 0; Frame < BlockFrames; ++Frame)
	{
		Mono.Add(std::sin(0.05f * Frame));
		for (int32 Channel = 0; Channel < 8; ++Channel)
		{
			Speakers.Add(0.1f * std::cos(0.01f * Frame * (Channel + 1)));
		}
	}

	uint64 SteadyAllocations = 0;
	for (int64 FirstFrame = 0; FirstFrame < TotalFrames; FirstFrame += BlockFrames)
	{
		const double Fraction = static_cast<double>(FirstFrame) / TotalFrames;
		const FScopedAllocationCounter Counter;
		Encoder.Encode(Speakers, Turn.RotationAt(Fraction), Packet);
		Panner.PanAdd(Mono, Circle, FirstFrame, TotalFrames, Packet);
		const FAmbisonicsSoundfieldBuffer& Carried = Carrier.Carry(Packet);
		Direct.Decode(Carried, Turn.RotationAt(Fraction), DirectOut);
		Virtual.Decode(Carried, Turn.RotationAt(Fraction), VirtualOut);
		// The direct decoder's copy of its previous gains reaches the size of its gain matrix
		// on the second block; from the third on, nothing grows.
		if (FirstFrame >= 2 * BlockFrames)
		{
			SteadyAllocations += Counter.Allocations();
		}
	}
	EXPECT_EQ(SteadyAllocations, 0u);
	EXPECT_EQ(DirectOut.Num(), BlockFrames * 12);
	EXPECT_EQ(VirtualOut.Num(), BlockFrames * 12);
	EXPECT_EQ(Carrier.GetBytes().size(), 8u + 4 * BlockFrames * 4);
}

TEST(SoundFieldProgramStages, RotationsGiveBackTheirAngles)
{
	for (const FOrientation& Orientation : {FOrientation{30.0, 0.0, 0.0}, FOrientation{-120.0, 45.0, 10.0},
			 FOrientation{0.0, -60.0, 170.0}, FOrientation{200.0, 5.0, -30.0}})
	{
		const Vy::Math::TQuat<double> Rotation = MakeRotation(Orientation);
		const Vy::Math::TVector<double> Euler = Rotation.Euler();
		const double Yaw = std::remainder(Orientation.Yaw, 360.0);
		EXPECT_NEAR(Euler.X, -Orientation.Roll, 1e-9);
		EXPECT_NEAR(Euler.Y, Orientation.Pitch, 1e-9);
		EXPECT_NEAR(Euler.Z, Yaw, 1e-9);
	}
	EXPECT_EQ(MakeRotation(FOrientation{}), Vy::Math::TQuat<double>::Identity);
}

// The carried packet equals the packet, its saved form is what a memory writer saves, and the
// saved samples sit at the packet's offset within a page (so the copy into them is aligned as
// its source is), from the smallest packet to one of order 5 and 1024 frames, repeatedly.
TEST(SoundFieldProgramStages, CarriedPacketsKeepTheirSamplesAndSavedForm)
{
	FPacketCarrier Carrier;
	int32 NumCases = 0;
	for (const int32 NumChannels : {1, 4, 36})
	{
		for (const int32 NumFrames : {1, 3, 64, 1024})
		{
			for (int32 Repeat = 0; Repeat < 2; ++Repeat)
			{
				FAmbisonicsSoundfieldBuffer Packet;
				Packet.NumChannels = NumChannels;
				for (int32 Index = 0; Index < NumChannels * NumFrames; ++Index)
				{
					Packet.AudioBuffer.Add(std::sin(0.37f * Index + Repeat));
				}
				Packet.Rotation = Vy::Math::TQuat<double>(0.5, 0.5, 0.5, 0.5);
				const FAmbisonicsSoundfieldBuffer& Carried = Carrier.Carry(Packet);
				ASSERT_EQ(Carried.NumChannels, NumChannels);
				ASSERT_EQ(Carried.AudioBuffer.Num(), Packet.AudioBuffer.Num());
				EXPECT_EQ(std::memcmp(Carried.AudioBuffer.GetData(), Packet.AudioBuffer.GetData(),
							  Packet.AudioBuffer.Num() * sizeof(float)),
					0);
				EXPECT_EQ(Carried.Rotation, Packet.Rotation);

				TArray<uint8> Saved;
				FMemoryWriter Writer(Saved);
				Packet.Serialize(Writer);
				const std::span<const uint8> Bytes = Carrier.GetBytes();
				ASSERT_EQ(Bytes.size(), static_cast<size_t>(Saved.Num()));
				EXPECT_EQ(std::memcmp(Bytes.data(), Saved.GetData(), Bytes.size()), 0);
				const auto SavedSamples = reinterpret_cast<std::uintptr_t>(Bytes.data()) + 4;
				const auto Samples = reinterpret_cast<std::uintptr_t>(Packet.AudioBuffer.GetData());
				EXPECT_EQ(SavedSamples % 4096, Samples % 4096) << NumChannels << " channels, " << NumFrames << " frames";
				++NumCases;
			}
		}
	}
	EXPECT_EQ(NumCases, 24);
}
