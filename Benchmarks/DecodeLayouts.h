// The speaker layouts the decode benchmarks decode to, shared with the peer's benchmarks: rings
// of 2, 6 and 8 speakers (the stereo, 5.1 and 7.1 directions) and 12 (7.1 and four above).
// Every speaker has a direction and a channel id without a special meaning, so no row of ours
// is left at zero and ours and the peer do equal work.
#pragma once

#include "SoundfieldSpeakerPositions.h"

#include <string>
#include <vector>

namespace Bench
{
	struct FSpeakerRing
	{
		const char* Name;
		std::vector<FSpeakerPositionInfo> Speakers; // azimuth clockwise from ahead, elevation, in degrees
	};

	inline const std::vector<FSpeakerRing>& SpeakerRings()
	{
		static const std::vector<FSpeakerRing> Rings = {
			{"2spk", {{0, 330, 0, 1}, {1, 30, 0, 1}}},
			{"6spk", {{0, 330, 0, 1}, {1, 30, 0, 1}, {6, 0, 0, 1}, {8, 180, 0, 1}, {9, 250, 0, 1}, {10, 110, 0, 1}}},
			{"8spk", {{0, 330, 0, 1}, {1, 30, 0, 1}, {6, 0, 0, 1}, {8, 180, 0, 1}, {4, 210, 0, 1}, {5, 150, 0, 1},
						 {9, 250, 0, 1}, {10, 110, 0, 1}}},
			{"12spk", {{0, 330, 0, 1}, {1, 30, 0, 1}, {6, 0, 0, 1}, {8, 180, 0, 1}, {4, 210, 0, 1}, {5, 150, 0, 1},
						  {9, 250, 0, 1}, {10, 110, 0, 1}, {12, 315, 45, 1}, {14, 45, 45, 1}, {15, 225, 45, 1},
						  {17, 135, 45, 1}}},
		};
		return Rings;
	}

	inline std::string DecodeCaseName(int Order, const FSpeakerRing& Ring, int NumFrames)
	{
		return "decode/order" + std::to_string(Order) + "/" + Ring.Name + "/block" + std::to_string(NumFrames);
	}
}
