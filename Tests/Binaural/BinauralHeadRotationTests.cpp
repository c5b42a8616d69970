// Head tracking: a turned head hears each source from where the source lies relative to the head,
// and a turn across a block is the module rotator's turn of the field.
#include "AmbisonicsRotation.h"
#include "BinauralRenderer.h"
#include "BinauralTestSupport.h"
#include "Memory/Memory.h"
#include "SphericalHarmonicCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
	using namespace BinauralTest;
	using FQuat = Vy::Math::TQuat<double>;

	// A sound field of order N has (N + 1)² channels, so order 3 gives 16. Change the two
	// together: the gain array in Encode and the frame counts below are sized by NumChannels.
	constexpr int32 Order = 3;
	constexpr int32 NumChannels = 16;
	constexpr int32 Partition = 64;

	// The axis need not be of unit length, since dividing by Length makes the result a unit
	// quaternion, but it must not be zero, which would divide by zero. A turn of 90° about (0, 0,
	// 1) gives (0, 0, 0.7071, 0.7071).
	FQuat AboutAxis(double X, double Y, double Z, double Degrees)
	{
		const double Length = std::sqrt(X * X + Y * Y + Z * Z);
		const double Half = 0.5 * Degrees * std::numbers::pi / 180.0;
		const double Sine = std::sin(Half) / Length;
		return FQuat(X * Sine, Y * Sine, Z * Sine, std::cos(Half));
	}

	// A mono signal placed at (Azimuth, Elevation) in radians with the module's gains.
	std::vector<float> Encode(const std::vector<float>& Signal, float Azimuth, float Elevation)
	{
		float Gains[NumChannels];
		FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(Order, Azimuth, Elevation, Gains);
		std::vector<float> Field(Signal.size() * NumChannels);
		for (std::size_t Frame = 0; Frame < Signal.size(); ++Frame)
		{
			for (int32 Channel = 0; Channel < NumChannels; ++Channel)
			{
				// Samples are interleaved: the 16 channels of one frame lie together. The gains
				// are the same for each frame because the source stands still.
				Field[Frame * NumChannels + Channel] = Signal[Frame] * Gains[Channel];
			}
		}
		return Field;
	}

	// Feeds Field to the renderer in consecutive blocks, so the state it carries from one block to
	// the next is exercised as in a running stream. 700 frames in blocks of 100 take seven calls,
	// and the output holds two interleaved samples per frame.
	std::vector<float> RenderInBlocks(FBinauralRenderer& Renderer, const std::vector<float>& Field, int32 BlockFrames)
	{
		const int32 NumFrames = static_cast<int32>(Field.size()) / NumChannels;
		std::vector<float> Output(2 * static_cast<std::size_t>(NumFrames));
		for (int32 Done = 0; Done < NumFrames; Done += BlockFrames)
		{
			const int32 Count = std::min(BlockFrames, NumFrames - Done);
			Renderer.Process(Field.data() + static_cast<std::size_t>(Done) * NumChannels, Output.data() + 2 * static_cast<std::size_t>(Done), Count);
		}
		return Output;
	}

	TEST(BinauralHeadRotation, ATurnedHeadHearsTheSourceWhereItLiesRelativeToTheHead)
	{
		const FBinauralFilters Filters = RandomFilters(Order, 128, 21);
		const std::vector<float> Signal = RandomSignal(700, 22);
		const float Azimuth = 0.7f;
		const float Elevation = 0.3f;
		int32 Ran = 0;
		for (const FQuat& Head : {AboutAxis(0, 0, 1, 90), AboutAxis(0, 1, 0, -35), AboutAxis(1, 2, 3, 50)})
		{
			// The source's direction in the head's frame: R(Head)ᵀ · d, with R the usual matrix of
			// the unit quaternion.
			const double X = Head.X, Y = Head.Y, Z = Head.Z, W = Head.W;
			const double R[3][3] = {{1 - 2 * (Y * Y + Z * Z), 2 * (X * Y - Z * W), 2 * (X * Z + Y * W)},
				{2 * (X * Y + Z * W), 1 - 2 * (X * X + Z * Z), 2 * (Y * Z - X * W)},
				{2 * (X * Z - Y * W), 2 * (Y * Z + X * W), 1 - 2 * (X * X + Y * Y)}};
			const double World[3] = {std::cos(Elevation) * std::cos(Azimuth), std::cos(Elevation) * std::sin(Azimuth), std::sin(Elevation)};
			double Local[3] = {0, 0, 0};
			for (int32 Row = 0; Row < 3; ++Row)
			{
				for (int32 Column = 0; Column < 3; ++Column)
				{
					// Row and Column are exchanged on purpose: reading R by columns multiplies by
					// its transpose, which for a rotation is the inverse. With the head turned 90°
					// about the vertical axis, a source at azimuth 0.7 comes out at 0.7 − π/2 ≈
					// −0.87, its elevation unchanged.
					Local[Row] += R[Column][Row] * World[Column];
				}
			}
			FBinauralRenderer Turned;
			FBinauralRenderer Straight;
			std::string Error;
			ASSERT_TRUE(Turned.Prepare(Filters, Partition, Error));
			ASSERT_TRUE(Straight.Prepare(Filters, Partition, Error));
			// The comparison starts at the first sample against a source that never moves, so the
			// orientation has to hold from the start rather than be reached during the first
			// block.
			Turned.SetHeadOrientation(Head, false);
			const std::vector<float> Heard = RenderInBlocks(Turned, Encode(Signal, Azimuth, Elevation), 100);
			// The reference head stays straight and the source is moved instead. atan2 keeps the
			// quadrant, so sources behind the head are placed correctly too.
			const std::vector<float> Expected = RenderInBlocks(Straight,
				Encode(Signal, static_cast<float>(std::atan2(Local[1], Local[0])), static_cast<float>(std::asin(Local[2]))), 100);
			double Largest = 0.0;
			double Peak = 0.0;
			for (std::size_t Sample = 0; Sample < Heard.size(); ++Sample)
			{
				Largest = std::max(Largest, static_cast<double>(std::abs(Heard[Sample] - Expected[Sample])));
				Peak = std::max(Peak, static_cast<double>(std::abs(Expected[Sample])));
			}
			// Two silent outputs would agree perfectly, so the reference must be audible before
			// the error relative to its peak means anything.
			EXPECT_GT(Peak, 0.1);
			EXPECT_LT(Largest, 1e-4 * Peak) << Ran;
			++Ran;
		}
		EXPECT_EQ(Ran, 3);
	}

	TEST(BinauralHeadRotation, ATurnAcrossABlockIsTheRotatorsTurnOfTheField)
	{
		const FBinauralFilters Filters = RandomFilters(Order, 100, 23);
		// Random samples in all 16 channels excite the whole rotation, which a single point source
		// would not do.
		const std::vector<float> Field = RandomSignal(3 * Partition * NumChannels, 24);
		const FQuat From = AboutAxis(0, 0, 1, 10);
		const FQuat To = AboutAxis(1, -1, 2, 70);

		FBinauralRenderer Tracked;
		std::string Error;
		ASSERT_TRUE(Tracked.Prepare(Filters, Partition, Error));
		// The first block lies wholly at From, the turn to To runs across the second, and the
		// third lies wholly at To. The three Rotate calls below follow the same schedule.
		Tracked.SetHeadOrientation(From, false);
		std::vector<float> Heard(2 * 3 * Partition);
		for (int32 Block = 0; Block < 3; ++Block)
		{
			if (Block == 1)
			{
				Tracked.SetHeadOrientation(To);
			}
			Tracked.Process(Field.data() + Block * Partition * NumChannels, Heard.data() + 2 * Block * Partition, Partition);
		}

		// The same field turned by the inverse head orientations, then rendered untracked.
		FAmbisonicsRotator Rotator;
		std::vector<float> Turned(Field.size());
		// For a unit quaternion, negating X, Y and Z gives the inverse. The field has to turn
		// against the head.
		const FQuat Inverses[2] = {FQuat(-From.X, -From.Y, -From.Z, From.W), FQuat(-To.X, -To.Y, -To.Z, To.W)};
		// Rotate is given samples across all channels, not frames: 64 × 16 = 1024 per block.
		const int32 BlockSamples = Partition * NumChannels;
		Rotator.Rotate(Field.data(), BlockSamples, Turned.data(), BlockSamples, NumChannels, Inverses[0], Inverses[0]);
		Rotator.Rotate(Field.data() + BlockSamples, BlockSamples, Turned.data() + BlockSamples, BlockSamples, NumChannels, Inverses[0], Inverses[1]);
		Rotator.Rotate(Field.data() + 2 * BlockSamples, BlockSamples, Turned.data() + 2 * BlockSamples, BlockSamples, NumChannels, Inverses[1], Inverses[1]);
		FBinauralRenderer Untracked;
		ASSERT_TRUE(Untracked.Prepare(Filters, Partition, Error));
		// The comparison is exact, with no tolerance, so both paths must do the same float
		// arithmetic in the same blocks. Another block size here or another order of operations in
		// the renderer could fail the test by a rounding error.
		EXPECT_EQ(RenderInBlocks(Untracked, Turned, Partition), Heard);
	}

	TEST(BinauralHeadRotation, TurningAllocatesNothing)
	{
		FBinauralRenderer Renderer;
		std::string Error;
		ASSERT_TRUE(Renderer.Prepare(RandomFilters(5, 300, 25), 128, Error));
		const std::vector<float> Field = RandomSignal(36 * 1000, 26);
		std::vector<float> Output(2 * 1000);
		// The filters, the field and the output are made before the counter starts, so only the
		// turns and the processing are counted.
		const FScopedAllocationCounter Counter;
		for (int32 Block = 0; Block < 8; ++Block)
		{
			// Block 3 passes false and the others pass true, so both ways of setting the
			// orientation are covered. The block lengths run from 100 to 877 frames, below and
			// above the partition of 128 and within the 1000 frames of the buffers.
			Renderer.SetHeadOrientation(AboutAxis(1, 1, Block, 20.0 * Block), Block != 3);
			Renderer.Process(Field.data(), Output.data(), 100 + 111 * Block);
		}
		EXPECT_EQ(Counter.Allocations(), 0u);
	}
}
