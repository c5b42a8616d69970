// The format's facts, written once for the module, its companion libraries and the programs:
// channel counts (ACN/SN3D, (order + 1)² channels per frame), the order of a channel count and
// the degree of a channel, the speaker channel ids treated apart, the angle constants of the gains, and a speaker's row of
// gains as the encoder and the direct decode compute it.
#pragma once

#include "CoreTypes.h"
#include "DirectionConventions.h"
#include "SoundFieldRenderingApi.h"
#include "SoundfieldSpeakerPositions.h"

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

	// The channels of the highest order: 36.
	inline constexpr int32 MaxAmbisonicChannels = NumChannelsOfOrder(MaxAmbisonicOrder);

	// The degree l of ACN channel Channel (0 or more): the l with l² <= Channel < (l + 1)².
	constexpr int32 DegreeOfChannel(int32 Channel)
	{
		int32 Degree = 0;
		while (NumChannelsOfOrder(Degree) <= Channel)
		{
			++Degree;
		}
		return Degree;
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

	// Degrees to radians: π/180 rounded to single precision, applied as a float product.
	inline constexpr float DegreesToRadians = 0.017453292f;
	// π/2 rounded to single precision and widened (not the double π/2).
	inline constexpr double HalfPiSingle = 1.5707963705062866;

	// Writes the NumChannels gains of order Order for Position seen from Listener into Row, each
	// multiplied by RowScale. The speaker's clockwise azimuth enters negated after the negated
	// listener azimuth (the gains count azimuth counter-clockwise); its elevation adds to the
	// listener's tilt above the horizon, the single-precision π/2 less the polar angle. Both
	// arguments are formed in double and rounded once to float. An Order outside 0 to 5 is
	// reported by the gain computation and leaves Row as it was, then scaled.
	SOUNDFIELDRENDERING_API void WriteSpeakerGainRow(const FAmbixRadians& Listener, const FSpeakerPositionInfo& Position,
		int32 Order, float RowScale, int32 NumChannels, float* Row);
}
