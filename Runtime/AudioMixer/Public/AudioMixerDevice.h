// The mixer's view of an audio device: default speaker layouts and channel maps.
#pragma once

#include "AudioDevice.h"
#include "AudioMixerApi.h"
#include "Containers/Array.h"
#include "DSP/AlignedFloatBuffer.h"
#include "SoundfieldSpeakerPositions.h"

namespace Audio
{
	// Channel ids and azimuths follow FSpeakerPositionInfo (WAVEFORMATEXTENSIBLE speaker order,
	// degrees clockwise from straight ahead). The default layouts, by channel count:
	//   1  mono    id 0 at 0°
	//   2  stereo  ids 0, 1 at 330°, 30°
	//   4  quad    ids 0, 1, 4, 5 at 315°, 45°, 225°, 135°
	//   6  5.1     ids 0 to 5 at 330°, 30°, 0°, 0°, 250°, 110°
	//   8  7.1     ids 0, 1, 2, 3, 4, 5, 9, 10 at 330°, 30°, 0°, 0°, 210°, 150°, 250°, 110°
	//   12 7.1.4   the 7.1 ring, then ids 12, 14, 15, 17 at 315°, 45°, 225°, 135°, elevation 45°
	// Every other elevation is 0 and every radius 1.
	class AUDIOMIXER_API FMixerDevice : public FAudioDevice
	{
	public:
		// The default speaker positions for NumChannels output channels, or null for a count
		// without a default layout. The arrays are built when the library loads and live as
		// long as it; the call only looks one up: no allocation, no lock, any thread.
		const TArray<FSpeakerPositionInfo>* GetDefaultPositionMap(int32 NumChannels) const;

		// Fills OutChannelMap with the gains that mix NumSourceChannels channels into
		// NumOutputChannels channels of the default layout: element
		// SourceChannel · NumOutputChannels + OutputChannel. Supported: 8 sources in the 7.1
		// channel order (FL, FR, FC, LFE, BL, BR, SL, SR; bIsVorbis false), a full mix
		// (bIsCenterChannelOnly false), into 1, 2, 4, 6, 8 or 12 channels
		// (SevenOneDownmixChannelCounts); the tables are in docs/Downmix.md. Any other request
		// empties OutChannelMap (keeping its storage) and returns false.
		// Real-time: allocates only when OutChannelMap must grow; no lock; any thread.
		static bool Get2DChannelMap(bool bIsVorbis, int32 NumSourceChannels, int32 NumOutputChannels,
			bool bIsCenterChannelOnly, AlignedFloatBuffer& OutChannelMap);

		// The output channel counts Get2DChannelMap mixes 7.1 down to, in increasing order.
		static constexpr int32 SevenOneDownmixChannelCounts[] = {1, 2, 4, 6, 8, 12};
	};
}
