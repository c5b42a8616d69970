// Mixing an interleaved block from one channel count into another through a gain map.
#pragma once

#include "DSP/AlignedFloatBuffer.h"
#include "SignalProcessingApi.h"

namespace Audio
{
	// Both functions take NumFrames = SourceBuffer.Num() / NumSourceChannels whole frames (a
	// trailing partial frame is ignored) and, for every frame f and destination channel d,
	//   mix = Σs SourceBuffer[f·NumSourceChannels + s] · Gains[s·NumDestChannels + d]
	// summed in single precision in ascending s. Gains holds NumSourceChannels × NumDestChannels
	// floats, row by source channel (the layout of FMixerDevice::Get2DChannelMap).
	//
	// Bad input is reported through the check facility and never leads outside the arrays:
	//  - NumSourceChannels or NumDestChannels ≤ 0, or a null Gains: "NumSourceChannels > 0",
	//    "NumDestChannels > 0" or "Gains" is reported and no frame is mixed;
	//  - a destination whose length is not NumFrames × NumDestChannels:
	//    "DestinationBuffer.Num() == NumFrames * NumDestChannels" is reported and only the whole
	//    frames that fit in both blocks are mixed. The destination is never resized, so neither
	//    function allocates.
	// Real-time: no allocation, no lock; any thread, on separate data.

	// Overwrites the destination's frames with the mix. When nothing can be mixed (bad counts
	// or gains) it writes silence over the whole destination; elements past the mixed frames
	// of a longer destination are left as they were.
	SIGNALPROCESSING_API void DownmixBuffer(int32 NumSourceChannels, int32 NumDestChannels,
		const AlignedFloatBuffer& SourceBuffer, AlignedFloatBuffer& DestinationBuffer, const float* Gains);

	// Adds the mix into the destination's frames (single-precision addition after the sum);
	// when nothing can be mixed it adds nothing.
	SIGNALPROCESSING_API void DownmixAndSumIntoBuffer(int32 NumSourceChannels, int32 NumDestChannels,
		const AlignedFloatBuffer& SourceBuffer, AlignedFloatBuffer& DestinationBuffer, const float* Gains);
}
