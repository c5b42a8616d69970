#include "AudioMixerDevice.h"

namespace Audio
{
	namespace
	{
		constexpr int32 NumSevenOneChannels = 8;

		// −3 dB (the single-precision √½) and −6 dB.
		constexpr float Minus3dB = 0.70710677f;
		constexpr float Minus6dB = 0.5f;

		// One row per 7.1 source channel (FL, FR, FC, LFE, BL, BR, SL, SR), one column per output
		// channel of the default layout. The front pair, centre and low frequency map to
		// themselves where the target has them; the centre goes to the front pair at −3 dB and
		// the low frequency is dropped where it has not. A target with one surround pair (quad,
		// 5.1) takes the back and the side channel of each side at −3 dB each, so uncorrelated
		// surrounds keep their power; stereo takes them into the front of their side at −3 dB;
		// mono is −3 dB of the sum of the stereo pair.
		constexpr float MonoMap[NumSevenOneChannels][1] = {
			{Minus3dB}, {Minus3dB}, {1.0f}, {0.0f}, {Minus6dB}, {Minus6dB}, {Minus6dB}, {Minus6dB}};

		constexpr float StereoMap[NumSevenOneChannels][2] = {
			{1.0f, 0.0f},
			{0.0f, 1.0f},
			{Minus3dB, Minus3dB},
			{0.0f, 0.0f},
			{Minus3dB, 0.0f},
			{0.0f, Minus3dB},
			{Minus3dB, 0.0f},
			{0.0f, Minus3dB},
		};

		// Outputs FL, FR, BL, BR.
		constexpr float QuadMap[NumSevenOneChannels][4] = {
			{1.0f, 0.0f, 0.0f, 0.0f},
			{0.0f, 1.0f, 0.0f, 0.0f},
			{Minus3dB, Minus3dB, 0.0f, 0.0f},
			{0.0f, 0.0f, 0.0f, 0.0f},
			{0.0f, 0.0f, Minus3dB, 0.0f},
			{0.0f, 0.0f, 0.0f, Minus3dB},
			{0.0f, 0.0f, Minus3dB, 0.0f},
			{0.0f, 0.0f, 0.0f, Minus3dB},
		};

		// Outputs FL, FR, FC, LFE, left surround (id 4, at 250°), right surround (id 5, at 110°).
		constexpr float FiveOneMap[NumSevenOneChannels][6] = {
			{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
			{0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
			{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
			{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
			{0.0f, 0.0f, 0.0f, 0.0f, Minus3dB, 0.0f},
			{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, Minus3dB},
			{0.0f, 0.0f, 0.0f, 0.0f, Minus3dB, 0.0f},
			{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, Minus3dB},
		};

		template <int32 NumOutputChannels>
		void CopyMap(const float (&Map)[NumSevenOneChannels][NumOutputChannels], AlignedFloatBuffer& OutChannelMap)
		{
			OutChannelMap.Append(&Map[0][0], NumSevenOneChannels * NumOutputChannels);
		}

		// 7.1 and 7.1.4: each source channel to the output channel of the same index; the height
		// speakers of 7.1.4 receive nothing.
		void IdentityMap(int32 NumOutputChannels, AlignedFloatBuffer& OutChannelMap)
		{
			OutChannelMap.AddZeroed(NumSevenOneChannels * NumOutputChannels);
			for (int32 Channel = 0; Channel < NumSevenOneChannels; ++Channel)
			{
				OutChannelMap.GetData()[Channel * NumOutputChannels + Channel] = 1.0f;
			}
		}
	}

	bool FMixerDevice::Get2DChannelMap(bool bIsVorbis, int32 NumSourceChannels, int32 NumOutputChannels,
		bool bIsCenterChannelOnly, AlignedFloatBuffer& OutChannelMap)
	{
		OutChannelMap.Reset();
		if (bIsVorbis || bIsCenterChannelOnly || NumSourceChannels != NumSevenOneChannels)
		{
			return false;
		}
		switch (NumOutputChannels)
		{
		case 1: CopyMap(MonoMap, OutChannelMap); return true;
		case 2: CopyMap(StereoMap, OutChannelMap); return true;
		case 4: CopyMap(QuadMap, OutChannelMap); return true;
		case 6: CopyMap(FiveOneMap, OutChannelMap); return true;
		case 8:
		case 12: IdentityMap(NumOutputChannels, OutChannelMap); return true;
		default: return false;
		}
	}
}
