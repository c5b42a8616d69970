// The format's facts, written once for the encoder, the decoders, the rotations and the program:
// channel counts (ACN/SN3D, (order + 1)² channels per frame), the speaker channel ids the
// encoder and decoders treat apart, the order of a channel count, and the zero-fill of an
// output.
#pragma once

#include "DSP/AlignedFloatBuffer.h"

#include <cstring>

namespace SoundFieldRendering
{
	inline constexpr int32 MaxAmbisonicOrder = 5;
	// First order: channels 0 to 3 (W, Y, Z, X).
	inline constexpr int32 NumFoaChannels = 4;
	// FL, FR, FC, LFE, BL, BR, SL, SR.
	inline constexpr int32 NumSevenOneChannels = 8;

	// Speaker channel ids (FSpeakerPositionInfo::Channel) that carry no direction of their own:
	// the front centre and the low frequency channel.
	inline constexpr int32 FrontCentreChannelId = 2;
	inline constexpr int32 LowFrequencyChannelId = 3;

	constexpr int32 NumChannelsOfOrder(int32 Order)
	{
		return (Order + 1) * (Order + 1);
	}

	// The order 0 to 5 whose (order + 1)² channels make NumChannels, or −1 for any other count.
	constexpr int32 OrderOfChannelCount(int32 NumChannels)
	{
		for (int32 Order = 0; Order <= MaxAmbisonicOrder; ++Order)
		{
			if (NumChannelsOfOrder(Order) == NumChannels)
			{
				return Order;
			}
		}
		return -1;
	}

	// The counts the decoders take: orders 1 to 5 (4, 9, 16, 25 or 36 channels).
	constexpr bool IsDecodableChannelCount(int32 NumChannels)
	{
		return OrderOfChannelCount(NumChannels) >= 1;
	}

	// Sets every element of Buffer to +0. An empty buffer, whose data may be null, is left alone.
	// Never allocates.
	inline void ZeroFill(AlignedFloatBuffer& Buffer)
	{
		if (Buffer.Num() > 0)
		{
			std::memset(Buffer.GetData(), 0, sizeof(float) * Buffer.Num());
		}
	}
}
