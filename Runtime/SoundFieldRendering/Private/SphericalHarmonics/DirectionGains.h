// The gains of one direction seen from a listener, without the row scale of WriteSpeakerGainRow:
// the one formula of the encoder's and the direct decode's arguments, shared with the source
// mixer.
#pragma once

#include "AmbisonicsFormat.h"

namespace SoundFieldRendering
{
	// The (Order + 1)² gains of Direction for Listener into Gains, as WriteSpeakerGainRow forms
	// them for a speaker at Direction. Real-time safe; any thread.
	void WriteDirectionGains(const FAmbixRadians& Listener, const FClockwiseDegrees& Direction, int32 Order, float* Gains);
}
