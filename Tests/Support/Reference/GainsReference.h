// The spherical-harmonic gains written the obvious way: each channel's formula by itself, its
// sines and cosines taken afresh, every expression evaluated left to right as the table of
// gains writes it and powers as repeated products. The gain computation must match it bit for
// bit.
#pragma once

#include <cmath>

#include "AmbisonicsFormat.h"

namespace Reference
{
	// Needs an Exponent of at least 1, since anything lower returns Base unchanged. Power(s, 4) is
	// ((s · s) · s) · s, three products each rounded to float; squaring the square could give
	// other bits.
	inline float Power(float Base, int Exponent)
	{
		float Result = Base;
		for (int Step = 1; Step < Exponent; ++Step)
		{
			Result = Result * Base;
		}
		return Result;
	}

	// Channels are numbered l² + l + m for degree l: negative m takes the sine of |m| · Az,
	// positive m the cosine, and m = 0 no azimuth at all. Channel 8 is l = 2, m = 2, hence
	// cosf(2.0f * Az).
	inline float SoundfieldChannelGain(int Channel, float Az, float El)
	{
		const float s = sinf(El);
		const float c = cosf(El);
		switch (Channel)
		{
		case 0: return 1.0f;
		case 1: return sinf(Az) * c;
		case 2: return s;
		case 3: return cosf(Az) * c;
		case 4: return 0.8660254f * sinf(2.0f * Az) * Power(c, 2);
		// Mathematically sin(2·El) equals 2 · s · c, but the two round differently, so the form
		// matters for a bit-exact match.
		case 5: return 0.8660254f * sinf(Az) * sinf(2.0f * El);
		case 6: return 1.5f * Power(s, 2) - 0.5f;
		case 7: return 0.8660254f * cosf(Az) * sinf(2.0f * El);
		case 8: return 0.8660254f * cosf(2.0f * Az) * Power(c, 2);
		case 9: return 0.7905694f * sinf(3.0f * Az) * Power(c, 3);
		case 10: return 1.9364917f * sinf(2.0f * Az) * s * Power(c, 2);
		case 11: return 0.61237246f * sinf(Az) * c * (5.0f * Power(s, 2) - 1.0f);
		case 12: return s * (2.5f * Power(s, 2) - 1.5f);
		case 13: return 0.61237246f * cosf(Az) * c * (5.0f * Power(s, 2) - 1.0f);
		case 14: return 1.9364917f * cosf(2.0f * Az) * s * Power(c, 2);
		case 15: return 0.7905694f * cosf(3.0f * Az) * Power(c, 3);
		case 16: return 0.73951f * sinf(4.0f * Az) * Power(c, 4);
		case 17: return 2.09165f * sinf(3.0f * Az) * s * Power(c, 3);
		case 18: return 0.559017f * sinf(2.0f * Az) * Power(c, 2) * (7.0f * Power(s, 2) - 1.0f);
		case 19: return 0.3952847f * sinf(Az) * sinf(2.0f * El) * (7.0f * Power(s, 2) - 3.0f);
		// Inside the parentheses the subtraction comes before the addition. At the pole, s = 1
		// gives 0.125 · (35 − 30 + 3) = 1.
		case 20: return 0.125f * (35.0f * Power(s, 4) - 30.0f * Power(s, 2) + 3.0f);
		case 21: return 0.3952847f * cosf(Az) * sinf(2.0f * El) * (7.0f * Power(s, 2) - 3.0f);
		case 22: return 0.559017f * cosf(2.0f * Az) * Power(c, 2) * (7.0f * Power(s, 2) - 1.0f);
		case 23: return 2.09165f * cosf(3.0f * Az) * s * Power(c, 3);
		case 24: return 0.73951f * cosf(4.0f * Az) * Power(c, 4);
		case 25: return 0.7015608f * sinf(5.0f * Az) * Power(c, 5);
		case 26: return 2.21853f * sinf(4.0f * Az) * s * Power(c, 4);
		// The last factor equals 18 · s² − 2, yet it is taken from the cosine of the doubled
		// elevation; rewriting it in s would change the rounding.
		case 27: return 0.26145625f * sinf(3.0f * Az) * Power(c, 3) * (7.0f - 9.0f * cosf(2.0f * El));
		case 28: return 2.5617378f * sinf(2.0f * Az) * s * Power(c, 2) * (3.0f * Power(s, 2) - 1.0f);
		case 29: return 0.48412293f * sinf(Az) * c * (21.0f * Power(s, 4) - 14.0f * Power(s, 2) + 1.0f);
		case 30: return 0.125f * (63.0f * Power(s, 5) - 70.0f * Power(s, 3) + 15.0f * s);
		case 31: return 0.48412293f * cosf(Az) * c * (21.0f * Power(s, 4) - 14.0f * Power(s, 2) + 1.0f);
		case 32: return 2.5617378f * cosf(2.0f * Az) * s * Power(c, 2) * (3.0f * Power(s, 2) - 1.0f);
		case 33: return 0.26145625f * cosf(3.0f * Az) * Power(c, 3) * (7.0f - 9.0f * cosf(2.0f * El));
		case 34: return 2.21853f * cosf(4.0f * Az) * s * Power(c, 4);
		case 35: return 0.7015608f * cosf(5.0f * Az) * Power(c, 5);
		}
		// Reached only for channels outside 0 to 35, which orders 0 to 5 never request.
		return 0.0f;
	}

	// The (Order + 1)² gains of an order from 0 to 5.
	inline void SoundfieldChannelGains(int Order, float Azimuth, float Elevation, float* OutGains)
	{
		// Writes nothing beyond the order's own channels, so a caller that pre-fills a larger
		// array can compare the untouched tail too.
		for (int Channel = 0; Channel < SoundFieldRendering::NumChannelsOfOrder(Order); ++Channel)
		{
			OutGains[Channel] = SoundfieldChannelGain(Channel, Azimuth, Elevation);
		}
	}
}
