// The mixer's view of an audio device: default speaker layouts, channel maps.
#pragma once

#include "AudioDevice.h"
#include "AudioMixerApi.h"
#include "Containers/Array.h"
#include "SoundfieldSpeakerPositions.h"

namespace Audio
{
	class AUDIOMIXER_API FMixerDevice : public FAudioDevice
	{
	public:
		// The device's default speaker positions for NumChannels output channels, or null for
		// a count without a default layout. The arrays live as long as the library.
		const TArray<FSpeakerPositionInfo>* GetDefaultPositionMap(int32 NumChannels) const;
	};
}
