// The turn of a block from one orientation to another: its axis and angle, the orientation at
// any fraction of it (slerp) and the steps in which the rotator takes it.
#pragma once

#include "CoreTypes.h"
#include "Math/Quat.h"
#include "SoundFieldRenderingApi.h"

namespace SoundFieldRendering
{
	// The shortest turn from one unit quaternion to another: about the unit Axis by Angle
	// (0 to π radians), so that End = turn(Axis, Angle) ⊗ Start as a rotation (End or −End).
	struct FTurn
	{
		Vy::Math::TQuat<double> Start;
		double Axis[3];
		double Angle;
	};

	SOUNDFIELDRENDERING_API FTurn MakeTurn(const Vy::Math::TQuat<double>& Start, const Vy::Math::TQuat<double>& End);

	// The orientation at Fraction (0 at Start, 1 at End) of the turn: slerp, at constant speed
	// about a fixed axis. A unit quaternion.
	SOUNDFIELDRENDERING_API Vy::Math::TQuat<double> OrientationAlong(const FTurn& Turn, double Fraction);

	// The frames of a turn's segment at a speed of RadiansPerFrame: the largest power of two up
	// to MaxFrames whose turn stays within MaxStepRadians, at least 1.
	SOUNDFIELDRENDERING_API int32 SegmentSpan(double RadiansPerFrame, int32 MaxFrames, double MaxStepRadians);

	// i / NumFrames for i = 0 … NumFrames − 1, exact in float, for a segment of NumFrames frames,
	// a power of two from 1 to 256, followed by 16 readable floats.
	SOUNDFIELDRENDERING_API const float* SegmentFractions(int32 NumFrames);
}
