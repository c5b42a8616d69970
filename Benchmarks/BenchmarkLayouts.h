// The speaker layouts of the benchmarks, declared once. The named layouts (mono, stereo, 5.1, 7.1,
// 7.1.4) are what the encoder takes. The decode benchmarks and the peer's decode to rings of the
// same directions (2, 6, 8 and 12 speakers) in which every speaker has a direction and a channel
// id without a special meaning (the centre as 6, the low-frequency speaker as 8 behind), so no
// row of ours is left at zero and ours and the peer do equal work.
#pragma once

#include "SoundfieldSpeakerPositions.h"

#include <string>
#include <vector>

namespace Bench
{
	struct FBenchmarkLayout
	{
		const char* Name;
		std::vector<FSpeakerPositionInfo> Speakers; // azimuth clockwise from ahead, elevation, in degrees
	};

	// Channel ids in WAVEFORMATEXTENSIBLE order. The low-frequency channel and, beside other
	// channels, the centre carry no direction and leave zero rows in the encoder.
	inline const std::vector<FBenchmarkLayout>& NamedLayouts()
	{
		static const std::vector<FBenchmarkLayout> Layouts = {
			{"mono", {{2, 0, 0, 1}}},
			{"stereo", {{0, 330, 0, 1}, {1, 30, 0, 1}}},
			{"5.1", {{0, 330, 0, 1}, {1, 30, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}, {9, 250, 0, 1}, {10, 110, 0, 1}}},
			{"7.1", {{0, 330, 0, 1}, {1, 30, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}, {4, 210, 0, 1}, {5, 150, 0, 1},
						{9, 250, 0, 1}, {10, 110, 0, 1}}},
			{"7.1.4", {{0, 330, 0, 1}, {1, 30, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}, {4, 210, 0, 1}, {5, 150, 0, 1},
						  {9, 250, 0, 1}, {10, 110, 0, 1}, {12, 315, 45, 1}, {14, 45, 45, 1}, {15, 225, 45, 1},
						  {17, 135, 45, 1}}},
		};
		return Layouts;
	}

	using FSpeakerRing = FBenchmarkLayout;

	// The rings "2spk", "6spk", "8spk" and "12spk": stereo, 5.1, 7.1 and 7.1.4 with the centre as
	// id 6 ahead and the low-frequency speaker as id 8 behind (180°).
	inline const std::vector<FSpeakerRing>& SpeakerRings()
	{
		static const std::vector<FSpeakerRing> Rings = [] {
			std::vector<FSpeakerRing> Result;
			const char* const Names[] = {"2spk", "6spk", "8spk", "12spk"};
			for (int Index = 0; Index < 4; ++Index)
			{
				FSpeakerRing Ring{Names[Index], NamedLayouts()[Index + 1].Speakers};
				for (FSpeakerPositionInfo& Speaker : Ring.Speakers)
				{
					Speaker = Speaker.Channel == 2 ? FSpeakerPositionInfo{6, 0, 0, 1}
						: Speaker.Channel == 3    ? FSpeakerPositionInfo{8, 180, 0, 1}
												  : Speaker;
				}
				Result.push_back(Ring);
			}
			return Result;
		}();
		return Rings;
	}

	inline std::string DecodeCaseName(int Order, const FSpeakerRing& Ring, int NumFrames)
	{
		return "decode/order" + std::to_string(Order) + "/" + Ring.Name + "/block" + std::to_string(NumFrames);
	}
}
