// Speakers at unequal distances from the listener: each is delayed and lowered so that it
// sounds as if it stood at the farthest speaker's distance. A speaker d metres nearer than the
// farthest is delayed by d / c (c the speed of sound of AmbisonicsNearField.h, 343 m/s),
// rounded to the nearest sample, and scaled by its distance over the farthest (a point source's
// level falls as 1 / distance).
#pragma once

#include "DecoderDesignApi.h"
#include "CoreTypes.h"

#include <string>
#include <vector>

struct FSpeakerAlignment
{
	std::vector<int32> DelayFrames; // one per speaker
	std::vector<float> Gains; // one per speaker, 1 for the farthest
	std::string Error; // one line saying why there is none; empty on success

	bool IsValid() const { return Error.empty(); }
	int32 GetNumSpeakers() const { return static_cast<int32>(Gains.size()); }
};

// The delays and gains of speakers at Distances metres (every one finite and above 0, at most
// 1000) at SampleRate (finite, above 0). Bad input gives none and an Error. Allocates.
SOUNDFIELDDECODERDESIGN_API FSpeakerAlignment AlignSpeakerDistances(const std::vector<double>& Distances, double SampleRate);

// The alignment applied in place to interleaved frame-major blocks, one channel per speaker,
// the delayed samples carried from block to block.
// Real-time: one object serves one thread at a time and takes no lock. The constructor
// allocates; Process never does.
class SOUNDFIELDDECODERDESIGN_API FSpeakerDelays
{
public:
	// An invalid alignment leaves every block as it is.
	explicit FSpeakerDelays(const FSpeakerAlignment& Alignment);

	// NumFrames frames of GetNumSpeakers() samples, delayed and scaled in place.
	void Process(float* Samples, int32 NumFrames);

	// Clears the delayed samples, as for a new stream. No allocation.
	void Reset();

	int32 GetNumSpeakers() const { return static_cast<int32>(Gains.size()); }

private:
	std::vector<float> Gains;
	std::vector<int32> Delays;
	int32 MaxDelay = 0;
	// One line of LineLength samples per speaker (planar), the speaker's samples in stream
	// order: the MaxDelay before Write are the held ones, Write is where the next frame goes.
	// When Write reaches the end the held samples move back to the start.
	int32 LineLength = 0;
	int32 Write = 0;
	std::vector<float> Lines;
};
