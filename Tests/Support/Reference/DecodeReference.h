// Decoding to device positions written the obvious way: the reference that faster kernels
// must match bit for bit.
#pragma once

#include "Reference/ListenerAnglesReference.h"
#include "SoundfieldSpeakerPositions.h"
#include "SphericalHarmonicCalculator.h"

#include <cmath>
#include <vector>

namespace Reference
{
	// One row of NumAmbiChannels gains per output channel: the harmonics of the speaker as seen
	// by the listener, scaled by √(1/NumOutputChannels); zero rows for ids 2 and 3.
	inline std::vector<float> DirectDecodeGains(int Order, int NumAmbiChannels,
		const std::vector<FSpeakerPositionInfo>& Speakers, const Vy::Math::TQuat<double>& Rotation)
	{
		const int NumOutputChannels = static_cast<int>(Speakers.size());
		std::vector<float> Gains(static_cast<size_t>(NumAmbiChannels) * NumOutputChannels, 0.0f);
		const auto [Azimuth, Polar] = ListenerAngles(Rotation);
		const float Scale = std::sqrt(1.0f / static_cast<float>(NumOutputChannels));
		for (int Output = 0; Output < NumOutputChannels; ++Output)
		{
			const FSpeakerPositionInfo& Speaker = Speakers[Output];
			if (Speaker.Channel == 2 || Speaker.Channel == 3)
			{
				continue;
			}
			const double SpeakerAzimuth = Speaker.Azimuth * K;
			const double SpeakerElevation = Speaker.Elevation * K;
			const float AzimuthArg = static_cast<float>(-Azimuth - SpeakerAzimuth);
			const float ElevationArg = static_cast<float>((H - Polar) + SpeakerElevation);
			float* Row = Gains.data() + static_cast<size_t>(Output) * NumAmbiChannels;
			FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(Order, AzimuthArg, ElevationArg, Row);
			for (int Channel = 0; Channel < NumAmbiChannels; ++Channel)
			{
				Row[Channel] = Row[Channel] * Scale;
			}
		}
		return Gains;
	}

	// Adds every frame, multiplied by the gain rows, into the output, one output sample at a
	// time: blocks of four channels summed as two pairs in double, the sample rounded to float
	// after each block; for a count of the form 4k + 1 the last channel is added in single
	// precision.
	inline void DirectDecode(int NumFrames, int NumOutputChannels, const float* Input, int NumAmbiChannels,
		const float* Gains, float* Output)
	{
		const bool bEven = NumAmbiChannels % 4 == 1;
		const int NumBlockChannels = bEven ? NumAmbiChannels - 1 : NumAmbiChannels;
		for (int Frame = 0; Frame < NumFrames; ++Frame)
		{
			const float* X = Input + Frame * NumAmbiChannels;
			for (int Out = 0; Out < NumOutputChannels; ++Out)
			{
				const float* G = Gains + Out * NumAmbiChannels;
				float& Sample = Output[Frame * NumOutputChannels + Out];
				for (int B = 0; B + 4 <= NumBlockChannels; B += 4)
				{
					const double S = (double(G[B + 1]) * double(X[B + 1]) + double(G[B + 3]) * double(X[B + 3]))
						+ (double(G[B]) * double(X[B]) + double(G[B + 2]) * double(X[B + 2]));
					Sample = static_cast<float>(double(Sample) + S);
				}
				if (bEven)
				{
					const int L = NumAmbiChannels - 1;
					Sample = Sample + G[L] * X[L];
				}
			}
		}
	}
}
