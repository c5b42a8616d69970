/*
 * Compares the designed decoder with independent ways to reach the same sound. Without a turn it
 * must match the plain decode loop bit for bit; with a turn it must match, within rounding, either
 * the direct decoder or a matrix designed afresh for speakers moved the opposite way. Random
 * packets feed both sides of each comparison, and both outputs start at zero. The last tests cover
 * steady-state allocation and the inputs that are refused.
 */
#include "AmbisonicsFormat.h"
#include "DecoderDesignTestSupport.h"
#include "DesignedDecoder.h"
#include "Memory/Memory.h"
#include "Layouts.h"
#include "RandomSamples.h"
#include "SoundFieldDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
	using FQuat = Vy::Math::TQuat<double>;

	// A rotation quaternion holds half the angle: 90 degrees gives z = w = sin 45° = 0.7071.
	FQuat Yaw(double Degrees)
	{
		const double Half = 0.5 * Degrees * std::numbers::pi / 180.0;
		return FQuat{0.0, 0.0, std::sin(Half), std::cos(Half)};
	}

	// Turns a unit vector by Q: v + 2w (q × v) + 2 q × (q × v).
	void Rotate(const FQuat& Q, double (&V)[3])
	{
		// T is 2 (q × v), so w T and q × T supply the last two terms of the formula. Q must have
		// unit length, or the vector is scaled as well as turned.
		const double T[3] = {2.0 * (Q.Y * V[2] - Q.Z * V[1]), 2.0 * (Q.Z * V[0] - Q.X * V[2]), 2.0 * (Q.X * V[1] - Q.Y * V[0])};
		const double Result[3] = {V[0] + Q.W * T[0] + (Q.Y * T[2] - Q.Z * T[1]), V[1] + Q.W * T[1] + (Q.Z * T[0] - Q.X * T[2]),
			V[2] + Q.W * T[2] + (Q.X * T[1] - Q.Y * T[0])};
		// The result is built apart from V because each component reads the old values of the
		// others.
		std::memcpy(V, Result, sizeof(Result));
	}

	// The channel count follows from the order as (order + 1)², so order 3 gives 16 channels. The
	// packet's own rotations stay at their defaults, and the same seed gives the same samples.
	FAmbisonicsSoundfieldBuffer RandomPacket(int32 Order, int32 NumFrames, unsigned Seed)
	{
		FAmbisonicsSoundfieldBuffer Packet;
		Packet.NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		Packet.AudioBuffer = TestSupport::RandomBuffer(Packet.NumChannels * NumFrames, Seed);
		return Packet;
	}

	// The decode loops add into their output, so a buffer with old contents would mix them into
	// the result.
	AlignedFloatBuffer Zeros(int32 NumSamples)
	{
		AlignedFloatBuffer Buffer;
		Buffer.AddZeroed(NumSamples);
		return Buffer;
	}

	TEST(DesignedDecoder, UnturnedItIsTheDecodeLoopWithTheDesignedMatrix)
	{
		const std::vector<FDesignSpeaker> Room = DesignTestSupport::SevenOneFour();
		// The orders reach all three loops: order 1 has 4 channels and takes the first-order loop,
		// order 2 has 9 and takes the even one, order 3 has 16 and takes the odd one.
		for (int32 Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
		{
			const FDecoderDesign Design =
				DesignDecoder({EDecoderMethod::AllRad, EOrderWeighting::MaxRe, EGainNormalisation::Energy, Order}, Room);
			FDesignedDecoder Decoder(Design);
			const FAmbisonicsSoundfieldBuffer Packet = RandomPacket(Order, 61, 77 + Order);
			AlignedFloatBuffer Output = Zeros(61 * 12);
			ASSERT_TRUE(Decoder.Decode(Packet, FQuat::Identity, Output));

			AlignedFloatBuffer Expected = Zeros(61 * 12);
			DesignTestSupport::DecodeThroughLoops(
				61, 12, Packet.AudioBuffer.GetData(), Packet.NumChannels, Design.Gains, Expected.GetData());
			// Comparing bytes is fair only because both sides run the same loop with the same
			// gains; a tolerance would hide a needless rotation step.
			EXPECT_EQ(std::memcmp(Output.GetData(), Expected.GetData(), sizeof(float) * Expected.Num()), 0) << "order " << Order;
		}
	}

	// A turn about the vertical is what the direct decode does by turning its speakers: the
	// module weighting, turned, matches the module's own turned decode.
	TEST(DesignedDecoder, AYawTurnsTheFieldAsTheDirectDecodeDoes)
	{
		const TArray<FSpeakerPositionInfo> Room = TestSupport::MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}, {4, 210, 0, 1},
			{5, 150, 0, 1}, {9, 250, 0, 1}, {10, 110, 0, 1}, {12, 315, 45, 1}, {17, 135, 45, 1}});
		for (int32 Order : {1, 2, 5})
		{
			// Module weighting without normalisation keeps the gains on the direct decoder's
			// scale, so a difference can only come from the turn.
			FDesignedDecoder Designed(DesignDecoder(
				{EDecoderMethod::Sampling, EOrderWeighting::Module, EGainNormalisation::None, Order}, Room));
			FSoundFieldDecoder Direct;
			for (const double Degrees : {25.0, -140.0, 90.0})
			{
				const FAmbisonicsSoundfieldBuffer Packet = RandomPacket(Order, 16, 5);
				AlignedFloatBuffer Expected = Zeros(16 * Room.Num());
				Direct.DecodeAudioDirectlyToDeviceOutputPositions(Packet, TestSupport::Positions(Room, Yaw(Degrees)), Expected);
				AlignedFloatBuffer Output = Zeros(16 * Room.Num());
				ASSERT_TRUE(Designed.Decode(Packet, Yaw(Degrees), Output));
				for (int32 Index = 0; Index < Output.Num(); ++Index)
				{
					// One side turns the field and the other the speakers, so the float rounding
					// differs and exact equality cannot be asked for.
					ASSERT_NEAR(Output.GetData()[Index], Expected.GetData()[Index], 2e-5)
						<< "order " << Order << " yaw " << Degrees << " sample " << Index;
				}
			}
		}
	}

	// A listener at Q hears the field turned by the inverse of its head H (Q mirrored into the
	// field's axes, y to the left: (−X, Y, −Z, W)); that is designing for the speakers as the
	// turned listener sees them, at H · d: true for any orientation, pitch and roll included.
	TEST(DesignedDecoder, AnyTurnEqualsTheDesignForTheTurnedSpeakers)
	{
		const std::vector<FDesignSpeaker> Room = DesignTestSupport::SevenOneFour();
		// The turn is 0.9 radians, about 52 degrees, around an axis with no zero component, so
		// yaw, pitch and roll all take part.
		const double Half = 0.5 * 0.9;
		const double Norm = std::sqrt(0.3 * 0.3 + 0.5 * 0.5 + 0.2 * 0.2);
		const FQuat Turn{std::sin(Half) * 0.3 / Norm, std::sin(Half) * -0.5 / Norm, std::sin(Half) * 0.2 / Norm, std::cos(Half)};
		const FQuat Head{-Turn.X, Turn.Y, -Turn.Z, Turn.W};
		std::vector<FDesignSpeaker> Seen = Room;
		for (FDesignSpeaker& Speaker : Seen)
		{
			// Speaker azimuths grow to the right while the field's y axis points left, hence the
			// minus sign: a speaker at 30 degrees has y = -0.5.
			const double Azimuth = -Speaker.Azimuth * std::numbers::pi / 180.0;
			const double Elevation = Speaker.Elevation * std::numbers::pi / 180.0;
			double V[3] = {std::cos(Elevation) * std::cos(Azimuth), std::cos(Elevation) * std::sin(Azimuth), std::sin(Elevation)};
			Rotate(Head, V);
			// The sign is flipped back here. atan2 gives -180 to 180, so a speaker at 330 that did
			// not move would return as -30, the same direction.
			Speaker.Azimuth = -std::atan2(V[1], V[0]) * 180.0 / std::numbers::pi;
			Speaker.Elevation = std::asin(V[2]) * 180.0 / std::numbers::pi;
		}
		for (int32 Order : {1, 3, 4})
		{
			// Sampling takes a speaker's gains from its own direction, so moving the directions
			// turns the matrix exactly. AllRad pans over triangles between the speakers and would
			// not promise that.
			const FDecoderDesignRequest Request{EDecoderMethod::Sampling, EOrderWeighting::MaxRe, EGainNormalisation::None, Order};
			FDesignedDecoder Turned(DesignDecoder(Request, Room));
			FDesignedDecoder Rebuilt(DesignDecoder(Request, Seen));
			const FAmbisonicsSoundfieldBuffer Packet = RandomPacket(Order, 9, 11);
			AlignedFloatBuffer Output = Zeros(9 * 12);
			AlignedFloatBuffer Expected = Zeros(9 * 12);
			// Only one side gets the turn: the rebuilt decoder already has it in its speaker
			// directions, and passing it again would apply it twice.
			ASSERT_TRUE(Turned.Decode(Packet, Turn, Output));
			ASSERT_TRUE(Rebuilt.Decode(Packet, FQuat::Identity, Expected));
			for (int32 Index = 0; Index < Output.Num(); ++Index)
			{
				ASSERT_NEAR(Output.GetData()[Index], Expected.GetData()[Index], 1e-5) << "order " << Order << " sample " << Index;
			}
		}
	}

	TEST(DesignedDecoder, SteadyBlocksAllocateNothingEvenWhileTurning)
	{
		const std::vector<FDesignSpeaker> Room = DesignTestSupport::SevenOneFour();
		FDesignedDecoder Decoder(
			DesignDecoder({EDecoderMethod::AllRad, EOrderWeighting::MaxRe, EGainNormalisation::Energy, 5}, Room));
		const FAmbisonicsSoundfieldBuffer Packet = RandomPacket(5, 256, 3);
		AlignedFloatBuffer Output = Zeros(256 * 12);
		// This first block may allocate working storage. It is unturned, so the first turned
		// block, which is counted, must already find all the storage it needs.
		ASSERT_TRUE(Decoder.Decode(Packet, FQuat::Identity, Output));
		const FScopedAllocationCounter Counter;
		for (int Block = 0; Block < 8; ++Block)
		{
			ASSERT_TRUE(Decoder.Decode(Packet, Yaw(10.0 * Block), Output));
		}
		EXPECT_EQ(Counter.Allocations(), 0u);
	}

	TEST(DesignedDecoder, APacketOfAnotherOrderOrAShortOutputDecodesNothing)
	{
		const std::vector<FDesignSpeaker> Room = DesignTestSupport::SevenOne();
		FDesignedDecoder Decoder(
			DesignDecoder({EDecoderMethod::Sampling, EOrderWeighting::MaxRe, EGainNormalisation::Energy, 3}, Room));
		AlignedFloatBuffer Output = Zeros(10 * 8);
		// An order 2 packet has 9 channels where the order 3 matrix expects 16.
		EXPECT_FALSE(Decoder.Decode(RandomPacket(2, 10, 1), FQuat::Identity, Output));
		// Ten frames for eight speakers need 80 samples, and this buffer has 79.
		AlignedFloatBuffer Short = Zeros(10 * 8 - 1);
		EXPECT_FALSE(Decoder.Decode(RandomPacket(3, 10, 1), FQuat::Identity, Short));
		// The refused packet must leave the output untouched, not partly written.
		for (int32 Index = 0; Index < Output.Num(); ++Index)
		{
			ASSERT_EQ(Output.GetData()[Index], 0.0f);
		}
		// Two speakers cannot form the triangles AllRad pans over, so the design comes out with no
		// speakers. The decoder can still be built from it but must refuse a packet of the
		// requested order.
		FDesignedDecoder Invalid(DesignDecoder({EDecoderMethod::AllRad, EOrderWeighting::MaxRe, EGainNormalisation::Energy, 3},
			std::vector<FDesignSpeaker>{{0, 330, 0}, {1, 30, 0}}));
		EXPECT_EQ(Invalid.GetNumSpeakers(), 0);
		EXPECT_FALSE(Invalid.Decode(RandomPacket(3, 10, 1), FQuat::Identity, Output));
	}
}
