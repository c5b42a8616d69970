// Levels of speaker audio: decibels of an amplitude, and EBU R128 integrated loudness through
// libebur128.
#pragma once

#include "SoundfieldSpeakerPositions.h"

#include <ebur128.h>

// 20·log10 of an amplitude: −∞ for silence.
double AmplitudeToDecibels(double Amplitude);

// The integrated loudness (EBU R128, ITU-R BS.1770-4) of interleaved speaker audio. Each
// speaker is weighted by its place: 1.41 (+1.5 dB) at 60° to 120° from ahead on or near the
// horizon (below 30° up), 1 elsewhere; the low-frequency speaker (id 3) is left out. Not
// real-time: libebur128 allocates as the audio grows.
class FLoudnessMeter
{
public:
	// The most channels libebur128 measures together.
	static constexpr int32 MaxChannels = 64;

	FLoudnessMeter(const TArray<FSpeakerPositionInfo>& Speakers, int32 SampleRate);
	~FLoudnessMeter();
	FLoudnessMeter(const FLoudnessMeter&) = delete;
	FLoudnessMeter& operator=(const FLoudnessMeter&) = delete;

	void AddFrames(const float* Frames, int64 NumFrames);

	// LUFS; −∞ for audio shorter than one gating block (0.4 s) or below the absolute gate.
	double GetIntegratedLoudness() const;

private:
	ebur128_state* State = nullptr;
};
