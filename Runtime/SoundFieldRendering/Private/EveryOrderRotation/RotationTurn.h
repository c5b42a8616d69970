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

	// The number of steps of a turn across NumFrames frames (≥ 1): each step turns by at most
	// MaxStepRadians, unless that would make steps shorter than MinStepFrames frames.
	SOUNDFIELDRENDERING_API int32 NumTurnSteps(const FTurn& Turn, int32 NumFrames, double MaxStepRadians, int32 MinStepFrames);

	// The first frame of step Step of NumSteps equal steps across NumFrames frames.
	inline int32 FirstFrameOfStep(int32 Step, int32 NumSteps, int32 NumFrames)
	{
		return static_cast<int32>(static_cast<int64>(Step) * NumFrames / NumSteps);
	}
}
