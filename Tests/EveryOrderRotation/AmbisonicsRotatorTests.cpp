#include "AmbisonicsRotationTestSupport.h"

#include "AmbisonicsFormat.h"
#include "Memory/Memory.h"
#include "RandomSamples.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace RotationTesting;

namespace
{

	// A frame's matrix lies between two true rotations at most one segment's turn θ apart:
	// its elements are within (l·θ)²/8 of a rotation of degree l and the energy of a unit plane
	// wave within twice that, beside the single-precision gains' own 2e-6.
	double InterpolationBound(int Degree)
	{
		const double Step = FAmbisonicsRotator::MaxTurnStepDegrees * std::numbers::pi / 180.0;
		return Degree * Degree * Step * Step / 8.0;
	}

	// A blend of two directions θ apart points within θ³ of the direction at the same fraction of
	// the arc between them, beside single precision's 1e-5.
	const double DirectionBound = std::pow(FAmbisonicsRotator::MaxTurnStepDegrees * std::numbers::pi / 180.0, 3) + 1e-5;

	double AngleBetween(const FVector3& A, const FVector3& B)
	{
		const double Dot = A[0] * B[0] + A[1] * B[1] + A[2] * B[2];
		const double Cross[3] = {A[1] * B[2] - A[2] * B[1], A[2] * B[0] - A[0] * B[2], A[0] * B[1] - A[1] * B[0]};
		return std::atan2(std::sqrt(Cross[0] * Cross[0] + Cross[1] * Cross[1] + Cross[2] * Cross[2]), Dot);
	}

	std::vector<float> RepeatedFrames(const std::vector<float>& Frame, int NumFrames)
	{
		std::vector<float> Block;
		for (int Frame_ = 0; Frame_ < NumFrames; ++Frame_)
		{
			Block.insert(Block.end(), Frame.begin(), Frame.end());
		}
		return Block;
	}
}

// A plane wave turned across a block: every frame is heard from the exact slerp's direction at
// the frame's own place in the block, and its gains at every order are those of that direction
// and of unchanged energy in every degree, within the interpolation's bound.
TEST(AmbisonicsRotator, EveryFrameOfATurnIsCloseToATrueRotationOnTheSlerp)
{
	struct FCase
	{
		double TurnDegrees;
		int NumFrames;
	};
	const FCase Cases[] = {{0.0, 256}, {1.0, 256}, {45.0, 256}, {90.0, 64}, {179.0, 1024}, {180.0, 256},
		{180.0, 100}, {120.0, 17}, {60.0, 1}, {3.0, 4096}};
	std::mt19937 Random(31337);
	double WorstGainError[6] = {}, WorstEnergyError[6] = {};
	int CheckedFrames = 0;
	for (const FCase& Case : Cases)
	{
		for (int Trial = 0; Trial < 4; ++Trial)
		{
			const FQuat Start = RandomOrientation(Random);
			const FVector3 Axis = UnitVector(RandomDirection(Random));
			const FQuat End = Multiply(AboutAxis(Axis[0], Axis[1], Axis[2], Case.TurnDegrees), Start);
			const FGainAngles D = RandomDirection(Random);
			const std::vector<float> In = RepeatedFrames(GainsOf(D, 5), Case.NumFrames);
			std::vector<float> Out(In.size());
			FAmbisonicsRotator Rotator;
			ASSERT_TRUE(Rotator.Rotate(In.data(), int(In.size()), Out.data(), int(Out.size()), 36, Start, End));
			for (int Frame = 0; Frame < Case.NumFrames; ++Frame)
			{
				const float* Y = Out.data() + Frame * 36;
				const FVector3 Heard = {Y[3], Y[1], Y[2]};
				const double Fraction = double(Frame) / Case.NumFrames;
				const FQuat Exact = Multiply(AboutAxis(Axis[0], Axis[1], Axis[2], Case.TurnDegrees * Fraction), Start);
				// Half a turn has two shortest ways, the other one about the opposite axis.
				const FQuat Other = Multiply(AboutAxis(Axis[0], Axis[1], Axis[2], -Case.TurnDegrees * Fraction), Start);
				const double Miss = std::min(AngleBetween(Heard, Turned(Exact, UnitVector(D))),
					Case.TurnDegrees == 180.0 ? AngleBetween(Heard, Turned(Other, UnitVector(D))) : 10.0);
				ASSERT_LE(Miss, DirectionBound) << Case.TurnDegrees << "° over " << Case.NumFrames << " frames, frame " << Frame;
				const std::vector<float> Expected = GainsOf(DirectionOf(Heard), 5);
				for (int L = 0; L <= SoundFieldRendering::MaxAmbisonicOrder; ++L)
				{
					double Energy = 0.0;
					for (int Channel = L * L; Channel < SoundFieldRendering::NumChannelsOfOrder(L); ++Channel)
					{
						const double Error = std::abs(double(Y[Channel]) - Expected[Channel]);
						ASSERT_LE(Error, InterpolationBound(L) + 1e-5) << "frame " << Frame << " channel " << Channel;
						WorstGainError[L] = std::max(WorstGainError[L], Error);
						Energy += double(Y[Channel]) * Y[Channel];
					}
					ASSERT_LE(std::abs(Energy - 1.0), 2.0 * InterpolationBound(L) + 2e-6) << "frame " << Frame << " degree " << L;
					WorstEnergyError[L] = std::max(WorstEnergyError[L], std::abs(Energy - 1.0));
				}
				++CheckedFrames;
			}
		}
	}
	EXPECT_GT(CheckedFrames, 4 * 6000);
	for (int L = 1; L <= SoundFieldRendering::MaxAmbisonicOrder; ++L)
	{
		RecordProperty("WorstGainErrorDegree" + std::to_string(L), std::to_string(WorstGainError[L]));
		RecordProperty("WorstEnergyErrorDegree" + std::to_string(L), std::to_string(WorstEnergyError[L]));
	}
}

// Every order's plane wave, rotated steadily, is the plane wave of the rotated direction.
TEST(AmbisonicsRotator, SteadyRotationAtEveryOrderMatchesReencoding)
{
	std::mt19937 Random(4242);
	for (int Order = 0; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
	{
		const int NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		FAmbisonicsRotator Rotator;
		for (int Trial = 0; Trial < 100; ++Trial)
		{
			const FQuat Q = RandomOrientation(Random);
			const FGainAngles D = RandomDirection(Random);
			const std::vector<float> In = RepeatedFrames(GainsOf(D, Order), 3);
			std::vector<float> Out(In.size());
			ASSERT_TRUE(Rotator.Rotate(In.data(), int(In.size()), Out.data(), int(Out.size()), NumChannels, Q, Q));
			const std::vector<float> Expected = GainsOf(DirectionOf(Turned(Q, UnitVector(D))), Order);
			for (int Sample = 0; Sample < int(Out.size()); ++Sample)
			{
				ASSERT_NEAR(Out[Sample], Expected[Sample % NumChannels], 1e-5) << "order " << Order;
			}
		}
	}
}

TEST(AmbisonicsRotator, InPlaceGivesTheBitsOfASeparateOutput)
{
	std::mt19937 Random(8);
	for (int Order = 0; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
	{
		const int NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		for (const int NumFrames : {1, 15, 16, 17, 64, 65, 300})
		{
			const FQuat Start = RandomOrientation(Random), End = RandomOrientation(Random);
			const AlignedFloatBuffer In = TestSupport::RandomBuffer(NumFrames * NumChannels, 77u + NumFrames);
			std::vector<float> Separate(In.Num());
			std::vector<float> InPlace(In.GetData(), In.GetData() + In.Num());
			FAmbisonicsRotator A, B;
			A.Rotate(In.GetData(), In.Num(), Separate.data(), int(Separate.size()), NumChannels, Start, End);
			B.Rotate(InPlace.data(), In.Num(), InPlace.data(), In.Num(), NumChannels, Start, End);
			ASSERT_EQ(0, std::memcmp(Separate.data(), InPlace.data(), Separate.size() * sizeof(float)))
				<< "order " << Order << ", " << NumFrames << " frames";
		}
	}
}

// Two blocks that meet at an orientation continue one turn: a plane wave moves on by one frame's
// turn from frame to frame, also from the last frame of the first block to the first of the
// second, and never back.
TEST(AmbisonicsRotator, ConsecutiveBlocksContinueTheTurn)
{
	std::mt19937 Random(11);
	const FQuat Start = RandomOrientation(Random);
	const FVector3 Axis = UnitVector(RandomDirection(Random));
	const FQuat Middle = Multiply(AboutAxis(Axis[0], Axis[1], Axis[2], 40.0), Start);
	const FQuat End = Multiply(AboutAxis(Axis[0], Axis[1], Axis[2], 80.0), Start);
	// A wave that Start turns to a direction at right angles to the axis moves by the whole turn.
	FVector3 Across = UnitVector(RandomDirection(Random));
	const double Along = Across[0] * Axis[0] + Across[1] * Axis[1] + Across[2] * Axis[2];
	Across = {Across[0] - Along * Axis[0], Across[1] - Along * Axis[1], Across[2] - Along * Axis[2]};
	const FVector3 D = Turned(Conjugate(Start), Across);
	const std::vector<float> In = RepeatedFrames(GainsOf(DirectionOf(D), 3), 512);
	std::vector<float> Out(In.size());
	FAmbisonicsRotator Rotator;
	const int Half = int(In.size()) / 2;
	Rotator.Rotate(In.data(), Half, Out.data(), Half, 16, Start, Middle);
	Rotator.Rotate(In.data() + Half, Half, Out.data() + Half, Half, 16, Middle, End);

	// Every frame its own matrix: a wave moves on by about one frame's turn from frame to frame.
	const double FrameRadians = 40.0 / 256 * std::numbers::pi / 180.0;
	const FVector3 Initial = Turned(Start, D);
	double Travelled = 0.0;
	for (int Frame = 1; Frame < 512; ++Frame)
	{
		const float* Previous = Out.data() + (Frame - 1) * 16;
		const float* Current = Out.data() + Frame * 16;
		const FVector3 From = {Previous[3], Previous[1], Previous[2]}, To = {Current[3], Current[1], Current[2]};
		ASSERT_NEAR(AngleBetween(From, To), FrameRadians, 2e-5) << "frame " << Frame;
		const double Now = AngleBetween(Initial, To);
		ASSERT_GE(Now, Travelled) << "frame " << Frame;
		Travelled = Now;
	}
	EXPECT_NEAR(Travelled, 80.0 * std::numbers::pi / 180.0 * 511.0 / 512.0, 2e-5);
}

TEST(AmbisonicsRotator, PacketTurnsFromItsPreviousRotationToItsRotation)
{
	std::mt19937 Random(12);
	FAmbisonicsSoundfieldBuffer Packet;
	Packet.NumChannels = 25;
	Packet.AudioBuffer = TestSupport::RandomBuffer(25 * 200 + 7, 5); // and a partial frame
	Packet.PreviousRotation = RandomOrientation(Random);
	Packet.Rotation = RandomOrientation(Random);
	FAmbisonicsSoundfieldBuffer Output;
	Output.Rotation = AboutAxis(0, 0, 1, 10.0);
	FAmbisonicsRotator ByPacket, ByBlock;
	ASSERT_TRUE(ByPacket.RotatePacket(Packet, Output));
	std::vector<float> Expected(25 * 200);
	ByBlock.Rotate(Packet.AudioBuffer.GetData(), Packet.AudioBuffer.Num(), Expected.data(), int(Expected.size()), 25,
		Packet.PreviousRotation, Packet.Rotation);
	ASSERT_EQ(Output.AudioBuffer.Num(), 25 * 200);
	EXPECT_EQ(Output.NumChannels, 25);
	EXPECT_EQ(Output.Rotation, AboutAxis(0, 0, 1, 10.0));
	EXPECT_EQ(0, std::memcmp(Expected.data(), Output.AudioBuffer.GetData(), Expected.size() * sizeof(float)));

	// In place, the packet itself.
	ASSERT_TRUE(ByPacket.RotatePacket(Packet, Packet));
	EXPECT_EQ(0, std::memcmp(Expected.data(), Packet.AudioBuffer.GetData(), Expected.size() * sizeof(float)));
}

TEST(AmbisonicsRotator, SteadyAndTurningBlocksAllocateNothing)
{
	std::mt19937 Random(13);
	FAmbisonicsSoundfieldBuffer Packet;
	Packet.NumChannels = 36;
	Packet.AudioBuffer = TestSupport::RandomBuffer(36 * 256, 6);
	FAmbisonicsSoundfieldBuffer Output;
	std::vector<float> Out(36 * 256);
	FAmbisonicsRotator Rotator;
	Rotator.RotatePacket(Packet, Output); // the output's storage, once
	FScopedAllocationCounter Counter;
	for (int Block = 0; Block < 20; ++Block)
	{
		const FQuat Q = RandomOrientation(Random);
		Packet.PreviousRotation = Packet.Rotation;
		Packet.Rotation = Block % 3 == 0 ? Packet.Rotation : Q;
		Rotator.RotatePacket(Packet, Output);
		Rotator.Rotate(Packet.AudioBuffer.GetData(), Packet.AudioBuffer.Num(), Out.data(), int(Out.size()), 36, Q, Q);
		Rotator.Rotate(Out.data(), int(Out.size()), Out.data(), int(Out.size()), 36, Q, Packet.Rotation);
	}
	EXPECT_EQ(Counter.Allocations(), 0u);
	EXPECT_EQ(Counter.Frees(), 0u);
}

// The rotator's matrices are the exact rotation also where its factors Rz · Ry · Rz degenerate:
// no tilt (β = 0: only the sum of the two turns about z is fixed), a half turn of z (β = π) and
// tilts near both.
TEST(AmbisonicsRotator, ItsMatricesAreTheExactRotationAlsoWhereTheFactorsDegenerate)
{
	std::mt19937 Random(14);
	std::vector<FQuat> Cases = {FQuat::Identity, AboutAxis(0, 0, 1, 37.0), AboutAxis(0, 0, 1, 180.0),
		AboutAxis(1, 0, 0, 180.0), AboutAxis(0, 1, 0, 180.0), AboutAxis(0.6, 0.8, 0, 180.0),
		FQuat(0, 0, 0, -1), AboutAxis(1, 0, 0, 1e-7), AboutAxis(0.6, 0.8, 0, 180.0 - 1e-7),
		Multiply(AboutAxis(0, 0, 1, 50.0), AboutAxis(0, 1, 0, 1e-9)),
		Multiply(AboutAxis(0, 0, 1, -120.0), AboutAxis(1, 0, 0, 179.9999999))};
	for (int Trial = 0; Trial < 50; ++Trial)
	{
		Cases.push_back(RandomOrientation(Random));
	}
	for (const FQuat& Q : Cases)
	{
		// Frame c: a unit signal in channel c; rotated, it is column c of the matrix.
		std::vector<float> In(36 * 36, 0.0f);
		for (int Channel = 0; Channel < 36; ++Channel)
		{
			In[Channel * 36 + Channel] = 1.0f;
		}
		std::vector<float> Out(In.size());
		FAmbisonicsRotator Rotator;
		ASSERT_TRUE(Rotator.Rotate(In.data(), int(In.size()), Out.data(), int(Out.size()), 36, Q, Q));
		const FAmbisonicsRotationMatrix Exact = MatrixOf(Q);
		for (int Column = 0; Column < 36; ++Column)
		{
			for (int Row = 0; Row < 36; ++Row)
			{
				ASSERT_NEAR(Out[Column * 36 + Row], Exact.Get(Row, Column), 2e-6)
					<< "quaternion " << Q.X << " " << Q.Y << " " << Q.Z << " " << Q.W << ", row " << Row << " column " << Column;
			}
		}
	}
}
