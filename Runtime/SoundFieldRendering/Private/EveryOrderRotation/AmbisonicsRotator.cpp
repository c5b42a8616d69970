/*
 * Rotates interleaved ambisonic frames while the orientation moves from a start to an end across
 * each block. The public entries check their arguments, then one shared loop cuts the stream into
 * power-of-two segments, builds matrices only at the segment ends (the knots) and lets a kernel
 * glide between them, or uses a cached matrix where nothing turns. Stream position, open segment
 * and knots persist between calls, so the blocks of one stream must go through the same object in
 * order, one call at a time.
 */
#include "AmbisonicsRotation.h"

#include "AmbisonicsFormat.h"

#include "Kernels/KernelLevel.h"
#include "Kernels/KernelTable.h"
#include "Assertions/AssertionMacros.h"
#include "EveryOrderRotation/RotationQuaternion.h"
#include "EveryOrderRotation/RotationTurn.h"
#include "EveryOrderRotation/ZyzRotationColumns.h"

#include <algorithm>
#include <numbers>

using namespace SoundFieldRendering;

namespace
{
	using FQuat = Vy::Math::TQuat<double>;

	bool IsAmbisonicChannelCount(int32 NumChannels)
	{
		return OrderOfChannelCount(NumChannels) >= 0;
	}

	constexpr double MaxStepRadians = FAmbisonicsRotator::MaxTurnStepDegrees * std::numbers::pi / 180.0;
}

FAmbisonicsRotator::FAmbisonicsRotator() = default;

bool FAmbisonicsRotator::Rotate(const float* InFrames, int32 NumInSamples, float* OutFrames, int32 NumOutSamples,
	int32 NumChannels, const FQuat& StartRotation, const FQuat& EndRotation)
{
	if (!VY_CHECK(IsAmbisonicChannelCount(NumChannels)))
	{
		return false;
	}
	if (!VY_CHECK(NumInSamples >= 0))
	{
		return false;
	}
	const int32 NumFrames = NumInSamples / NumChannels;
	// Fewer samples than one frame, such as 3 for 4 channels, are an error; an empty input
	// succeeds and writes nothing.
	if (!VY_CHECK(NumFrames > 0 || NumInSamples == 0))
	{
		return false;
	}
	if (NumFrames == 0)
	{
		return true;
	}
	if (!VY_CHECK(InFrames && OutFrames) || !VY_CHECK(NumOutSamples >= NumFrames * NumChannels))
	{
		return false;
	}
	return RotateChecked(InFrames, OutFrames, NumFrames, OrderOfChannelCount(NumChannels), StartRotation, EndRotation);
}

bool FAmbisonicsRotator::RotatePacket(const FAmbisonicsSoundfieldBuffer& InputData, FAmbisonicsSoundfieldBuffer& OutputData)
{
	const int32 NumChannels = InputData.NumChannels;
	if (!VY_CHECK(IsAmbisonicChannelCount(NumChannels)))
	{
		return false;
	}
	const int32 NumFrames = InputData.AudioBuffer.Num() / NumChannels;
	if (!VY_CHECK(NumFrames > 0 || InputData.AudioBuffer.Num() == 0))
	{
		return false;
	}
	// Grows the output's storage only when it must (the input's storage stays where it is, also
	// when OutputData is InputData).
	OutputData.AudioBuffer.SetNumZeroed(NumFrames * NumChannels);
	OutputData.NumChannels = NumChannels;
	if (NumFrames == 0)
	{
		return true;
	}
	return RotateChecked(InputData.AudioBuffer.GetData(), OutputData.AudioBuffer.GetData(), NumFrames,
		OrderOfChannelCount(NumChannels), InputData.PreviousRotation, InputData.Rotation);
}

bool FAmbisonicsRotator::RotateChecked(const float* InFrames, float* OutFrames, int32 NumFrames, int32 Order,
	const FQuat& StartRotation, const FQuat& EndRotation)
{
	FQuat Start, End;
	const bool bStartUnit = ToUnitQuaternion(StartRotation, Start);
	const bool bEndUnit = ToUnitQuaternion(EndRotation, End);
	// A segment left open by the block before goes on only if this block starts where it ended.
	if (SegmentOrder != Order || !(Start == LastEnd))
	{
		// Zero means no open segment, so the loop builds both knots afresh.
		SegmentFrames = 0;
	}
	const FTurn Turn = MakeTurn(Start, End);
	const bool bTurning = !(Start == End);
	// A steady block returns End itself, not a computed slerp value, so both knots compare equal
	// and the steady kernel is chosen.
	const auto Along = [&](int64 Frame)
	{ return bTurning ? OrientationAlong(Turn, static_cast<double>(Frame - StreamFrame) / NumFrames) : End; };
	const int32 Span = SegmentSpan(bTurning ? Turn.Angle / NumFrames : 0.0, MaxSegmentFrames, MaxStepRadians);
	const FKernelTable& Kernels = GetKernels();
	const int32 NumChannels = NumChannelsOfOrder(Order);
	for (int32 Done = 0; Done < NumFrames;)
	{
		const int64 Frame = StreamFrame + Done;
		if (SegmentFrames == 0 || Frame == SegmentFirst + SegmentFrames)
		{
			// The next segment: as long as this block's speed allows and the grid of its length
			// admits at this frame; its first knot the last one's second, when there was one.
			const int64 Aligned = Frame & -Frame;
			// Aligned is the largest power of two dividing Frame. At frame 96 it is 32, so a Span
			// of 64 is cut to 32 and the next segment starts at 128, back on the grid of 64.
			const int32 Length = Frame == 0 || Aligned > Span ? Span : static_cast<int32>(Aligned);
			if (SegmentFrames != 0)
			{
				// Swapping the index reuses the matrix already built for the last segment's end.
				KnotIndex = 1 - KnotIndex;
			}
			else
			{
				FKnot& First = Knots[KnotIndex];
				First.Rotation = Along(Frame);
				if (bTurning)
				{
					BuildZyzRotationColumns(First.Rotation, Order, First.Matrix);
				}
				else
				{
					UseSteadyMatrix(End, Order);
					std::copy_n(SteadyMatrix, NumColumnFloats, First.Matrix);
				}
			}
			const FKnot& From = Knots[KnotIndex];
			FKnot& To = Knots[1 - KnotIndex];
			// The segment may end beyond this block, where Along extrapolates at the same speed:
			// with 100 frames from stream frame 0, a knot at 128 lies at fraction 1.28. A
			// following block that starts at this End first plays the open segment out.
			To.Rotation = Along(Frame + Length);
			if (To.Rotation == From.Rotation)
			{
				// SegmentDelta stays stale here, which is harmless because the same comparison
				// below picks the steady kernel. The copy is still needed, as To becomes the next
				// segment's first knot.
				std::copy_n(From.Matrix, NumColumnFloats, To.Matrix);
			}
			else
			{
				BuildZyzRotationColumns(To.Rotation, Order, To.Matrix);
				for (int32 Element = 0; Element < NumColumnFloats; ++Element)
				{
					SegmentDelta[Element] = To.Matrix[Element] - From.Matrix[Element];
				}
			}
			SegmentFirst = Frame;
			SegmentFrames = Length;
			SegmentOrder = Order;
		}
		const FKnot& From = Knots[KnotIndex];
		const int32 InSegment = static_cast<int32>(Frame - SegmentFirst);
		// Stops at the block's end or the segment's end, whichever comes first; InSegment lets a
		// later call resume at the right fraction.
		const int32 Count = std::min(NumFrames - Done, SegmentFrames - InSegment);
		const int64 Offset = static_cast<int64>(Done) * NumChannels;
		if (Knots[1 - KnotIndex].Rotation == From.Rotation)
		{
			UseSteadyMatrix(From.Rotation, Order);
			Kernels.AmbisonicsRotate(Count, Order, SteadyMatrix, InFrames + Offset, OutFrames + Offset);
		}
		else
		{
			Kernels.AmbisonicsRotateGliding(Count, Order, From.Matrix, SegmentDelta,
				SegmentFractions(SegmentFrames) + InSegment, InFrames + Offset, OutFrames + Offset);
		}
		Done += Count;
	}
	// Advanced only after the loop, because Along measures its fraction from the block's first
	// frame.
	StreamFrame += NumFrames;
	LastEnd = End;
	// False can come with finished output: a non-unit orientation is replaced by its normalised
	// form or the identity, and the frames are still rotated.
	return bStartUnit && bEndUnit;
}

void FAmbisonicsRotator::UseSteadyMatrix(const FQuat& Rotation, int32 Order)
{
	if (Order == SteadyOrder && Rotation == SteadyRotation)
	{
		return;
	}
	BuildZyzRotationColumns(Rotation, Order, SteadyMatrix);
	SteadyRotation = Rotation;
	SteadyOrder = Order;
}
