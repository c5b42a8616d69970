// The program's stages in process: once the first blocks have sized the buffers, carrying a
// block through encode, pan, packet saving and loading and both decode paths allocates nothing.
#include "Decoding.h"
#include "Encoding.h"
#include "HostEngine.h"
#include "Orientation.h"
#include "PacketCarrier.h"
#include "Panning.h"

#include "HAL/Memory.h"

#include <gtest/gtest.h>

#include <cmath>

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
	const FDirectionPath Circle{FDirection{0.0f, 0.0f}, FDirection{360.0f, 20.0f}};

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
	EXPECT_EQ(Carrier.GetBytes().Num(), 8 + 4 * BlockFrames * 4);
}

TEST(SoundFieldProgramStages, RotationsGiveBackTheirAngles)
{
	for (const FOrientation& Orientation : {FOrientation{30.0, 0.0, 0.0}, FOrientation{-120.0, 45.0, 10.0},
			 FOrientation{0.0, -60.0, 170.0}, FOrientation{200.0, 5.0, -30.0}})
	{
		const Vy::Math::TQuat<double> Rotation = MakeRotation(Orientation);
		const Vy::Math::TVector<double> Euler = Rotation.Euler();
		const double Yaw = std::remainder(Orientation.Yaw, 360.0);
		EXPECT_NEAR(Euler.X, Orientation.Roll, 1e-9);
		EXPECT_NEAR(Euler.Y, Orientation.Pitch, 1e-9);
		EXPECT_NEAR(Euler.Z, Yaw, 1e-9);
	}
	EXPECT_EQ(MakeRotation(FOrientation{}), Vy::Math::TQuat<double>::Identity);
}
