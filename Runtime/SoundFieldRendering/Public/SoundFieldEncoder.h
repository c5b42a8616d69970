// Encoding speaker-positioned audio into ambisonics.
#pragma once

#include "AmbisonicsSoundfieldBuffer.h"
#include "AmbisonicsSoundfieldSettings.h"
#include "DSP/AlignedFloatBuffer.h"
#include "SoundFieldRenderingApi.h"
#include "SoundfieldSpeakerPositions.h"
#include "SphericalHarmonicCalculator.h"

// Turns a block of interleaved audio whose channels sit at known speaker positions into an
// ambisonics packet of order 0 to 5 (AmbiX; conventions in SoundFieldRendering.h), seen from
// the listener orientation of the positions: each speaker is placed where the direct decode
// would feed it from, so a bed decoded to its own layout comes back to its own speakers. One
// encoder serves one thread at a time.
class SOUNDFIELDRENDERING_API FSoundFieldEncoder
{
public:
	FSoundFieldEncoder() = default;

	// Encodes InputData (InputPositions.NumChannels samples per frame; a trailing partial frame
	// is ignored) into OutputData: (Settings.Order + 1)² channels per frame, Rotation the
	// identity, PreviousRotation untouched. Input channels with id 3 (low frequency) are
	// skipped, and so is id 2 (front centre) unless it is the only input channel.
	//
	// Real-time: allocates only when the gain matrix or the output grows beyond any earlier
	// call's; no lock, no log.
	//
	// InputData must not be OutputData.AudioBuffer: the mix reads every input frame while it
	// writes the output. That call is refused ("&InputData != &OutputData.AudioBuffer") and
	// OutputData is untouched.
	//
	// Bad input (each reported through the check facility, nothing written out of bounds):
	//  - NumChannels ≤ 0 or Order −1 (no ambisonic channel): "NumInputChannels > 0 &&
	//    NumAmbiChannels > 0"; the call returns with OutputData untouched. So does an Order whose
	//    channel count, gain matrix or output does not fit in 32 bits.
	//  - ChannelPositions null: "InputPositions.ChannelPositions"; the output holds zeros.
	//  - fewer positions than channels: the list's index check for each missing entry; those
	//    channels contribute nothing.
	//  - any other Order outside 0 to 5 (above 5, or below −1): the order check of the gain
	//    computation once per encoded channel; the output holds (Order + 1)² channels of zeros.
	void EncodeAudioDirectlyFromOutputPositions(const AlignedFloatBuffer& InputData,
		const FSoundfieldSpeakerPositionalData& InputPositions, const FAmbisonicsSoundfieldSettings& Settings,
		FAmbisonicsSoundfieldBuffer& OutputData);

	// The gain matrix of the last call: one row of NumAmbiChannels gains per input channel.
	AlignedFloatBuffer EncodingGains;
};
