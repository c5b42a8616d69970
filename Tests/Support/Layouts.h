// Speaker layouts used across the tests.
#pragma once

#include "SoundfieldSpeakerPositions.h"

#include <initializer_list>

namespace TestSupport
{
	inline TArray<FSpeakerPositionInfo> MakeLayout(std::initializer_list<FSpeakerPositionInfo> Speakers)
	{
		TArray<FSpeakerPositionInfo> Layout;
		for (const FSpeakerPositionInfo& Speaker : Speakers)
		{
			Layout.Add(Speaker);
		}
		return Layout;
	}

	// FL, FR, FC, LFE, BL, BR, SL, SR.
	inline TArray<FSpeakerPositionInfo> SevenOne()
	{
		// The side speakers sit at indices 6 and 7 but carry ids 9 and 10, so an id cannot serve
		// as an index into this layout.
		return MakeLayout({{0, 330, 0, 1}, {1, 30, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}, {4, 210, 0, 1}, {5, 150, 0, 1},
			{9, 250, 0, 1}, {10, 110, 0, 1}});
	}

	inline FSoundfieldSpeakerPositionalData Positions(const TArray<FSpeakerPositionInfo>& Layout,
		Vy::Math::TQuat<double> Rotation = Vy::Math::TQuat<double>::Identity)
	{
		FSoundfieldSpeakerPositionalData Data;
		Data.NumChannels = Layout.Num();
		// Only the address is kept, so Layout must outlive the returned data; a temporary would
		// leave the pointer dangling once the calling expression ends.
		Data.ChannelPositions = &Layout;
		Data.Rotation = Rotation;
		return Data;
	}
}
