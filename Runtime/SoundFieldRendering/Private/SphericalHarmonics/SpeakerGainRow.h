// One speaker's row of ambisonic gains as the encoder and the direct decode both use it.
#pragma once

#include "Rotation/ListenerAngles.h"
#include "SoundfieldSpeakerPositions.h"

namespace SoundFieldRendering
{
	// Writes the NumChannels gains of order Order for Position seen from Listener into Row, each
	// multiplied by RowScale. The speaker's clockwise azimuth enters negated after the negated
	// listener azimuth (the gains count azimuth counter-clockwise); its elevation adds to the
	// listener's tilt above the horizon, the single-precision π/2 less the polar angle. Both
	// arguments are formed in double and rounded once to float. An Order outside 0 to 5 is
	// reported by the gain computation and leaves Row as it was, then scaled.
	void WriteSpeakerGainRow(const FListenerAngles& Listener, const FSpeakerPositionInfo& Position, int32 Order,
		float RowScale, int32 NumChannels, float* Row);
}
