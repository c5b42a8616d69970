// The layouts of the decoder design tests, in the host mixer's default positions, and the
// module's decode loops chosen by channel count as the direct decode chooses them.
#pragma once

#include "DecoderDesign.h"
#include "SoundFieldDecoder.h"

#include <vector>

namespace DesignTestSupport
{
	// FL, FR, FC, LFE, BL, BR (at the sides).
	inline std::vector<FDesignSpeaker> FiveOne()
	{
		return {{0, 330, 0}, {1, 30, 0}, {2, 0, 0}, {3, 0, 0}, {4, 250, 0}, {5, 110, 0}};
	}

	// FL, FR, FC, LFE, BL, BR, SL, SR.
	inline std::vector<FDesignSpeaker> SevenOne()
	{
		return {{0, 330, 0}, {1, 30, 0}, {2, 0, 0}, {3, 0, 0}, {4, 210, 0}, {5, 150, 0}, {9, 250, 0}, {10, 110, 0}};
	}

	// 7.1 and four speakers at 45° up: TFL, TFR, TBL, TBR.
	inline std::vector<FDesignSpeaker> SevenOneFour()
	{
		std::vector<FDesignSpeaker> Layout = SevenOne();
		Layout.insert(Layout.end(), {{12, 315, 45}, {14, 45, 45}, {15, 225, 45}, {17, 135, 45}});
		return Layout;
	}

	// Adds NumFrames frames of Input times Gains into Output with the loop of that channel count.
	inline void DecodeThroughLoops(int32 NumFrames, int32 NumSpeakers, const float* Input, int32 NumAmbiChannels,
		std::vector<float> Gains, float* Output)
	{
		(NumAmbiChannels == 4 ? FSoundFieldDecoder::FirstOrderDecodeLoop
			: NumAmbiChannels % 2 == 0 ? FSoundFieldDecoder::OddOrderDecodeLoop
									   : FSoundFieldDecoder::EvenOrderDecodeLoop)(
			NumFrames, NumSpeakers, Input, NumAmbiChannels, Gains.data(), Output);
	}
}
