// The audio callback's work: frames from the disk thread's ring (ambisonics, or a scene's
// sources mixed by the module's source mixer), the listener's orientation from the OSC
// thread's hand-off, through the module's decoder or the binaural renderer, out to one buffer
// per output channel.
#pragma once

#include "BinauralRenderer.h"
#include "BinauralStage.h"
#include "Decoding.h"
#include "FrameRing.h"
#include "LiveSceneMixer.h"
#include "OrientationHandoff.h"

#include <atomic>
#include <memory>

// What the renderer counted, for the status line. Any thread.
struct FLiveCounts
{
	int64 FramesPlayed = 0; // input frames taken from the ring
	int64 Underruns = 0; // periods the ring could not fill before the input ended
	int64 UnderrunFrames = 0; // the frames of silence played in their place
	int64 UnservedPeriods = 0; // periods longer than the renderer was prepared for: silence
};

// Built on the main thread (allocates: decoder, filters, every buffer for periods of up to
// MaxFrames). Render then runs on the audio thread: it allocates nothing, takes no lock, does
// no I/O and never waits. A ring that cannot fill a period gives silence for the frames it
// lacks and counts an underrun. The listener's orientation changes smoothly: the binaural
// renderer and the virtual 7.1 path turn across the period themselves; the direct decode is
// decoded for the old and the new orientation and crossfaded linearly across the period, so
// that the new one holds fully from the period's last frame on. The designed decoders turn as
// they do offline, block by block.
class FLiveRenderer
{
public:
	// Speakers: frames of NumAmbiChannels from Ring through Decoder.
	FLiveRenderer(FFrameRing& InRing, FOrientationHandoff& InOrientations, std::unique_ptr<FDecodeStage> InDecoder,
		int32 InNumAmbiChannels, int32 InMaxFrames);
	// Headphones: frames of Options.Order through the HRTFs of Options at SampleRate. Throws
	// FProgramError when they cannot be made.
	FLiveRenderer(FFrameRing& InRing, FOrientationHandoff& InOrientations, const FBinauralStageOptions& Options,
		int32 SampleRate, int32 InMaxFrames);

	int32 GetNumOutputs() const { return Decoder ? Decoder->GetNumSpeakers() : 2; }
	int32 GetMaxFrames() const { return MaxFrames; }

	// Main thread, before Start: the ring carries the sources of a scene (one channel each),
	// mixed into the bus by Scene in the callback. Allocates.
	void MixScene(std::unique_ptr<FLiveSceneMixer> InScene);

	// Main thread: until Start, Render plays silence and takes nothing from the ring.
	void Start() { bStarted.store(true, std::memory_order_release); }

	// Audio thread: NumFrames frames into Outputs[0 .. GetNumOutputs()).
	void Render(int32 NumFrames, float* const* Outputs);

	// Audio thread, after Render: true, with the time the OSC thread received it, when this
	// period took a new orientation (heard from its first frame on).
	bool TookOrientation(double& OutReceivedSeconds) const
	{
		OutReceivedSeconds = TakenReceivedSeconds;
		return bTookOrientation;
	}

	// Any thread: true once the ring was closed, emptied and everything it held has been heard
	// (the binaural renderer's latency included).
	bool IsFinished() const { return bFinished.load(std::memory_order_acquire); }
	FLiveCounts GetCounts() const;

private:
	FLiveRenderer(FFrameRing& InRing, FOrientationHandoff& InOrientations, int32 InNumAmbiChannels, int32 InMaxFrames);
	void PlaySpeakers(int32 NumFrames, float* const* Outputs);
	void PlayHeadphones(int32 NumFrames, float* const* Outputs);
	void WarmUp();

	FFrameRing& Ring;
	FOrientationHandoff& Orientations;
	const int32 NumAmbiChannels;
	const int32 MaxFrames;

	std::unique_ptr<FDecodeStage> Decoder;
	std::unique_ptr<FBinauralRenderer> Binaural;
	std::unique_ptr<FLiveSceneMixer> Scene;
	AlignedFloatBuffer SourceFrames; // a period of the scene's sources

	FAmbisonicsSoundfieldBuffer Packet;
	AlignedFloatBuffer Speakers; // interleaved decoder output
	AlignedFloatBuffer TurnedSpeakers; // the new orientation's, while crossfading
	AlignedFloatBuffer Stereo;
	Vy::Math::TQuat<double> Listener; // the orientation in effect
	Vy::Math::TQuat<double> Target; // the latest one handed over
	bool bTookOrientation = false; // whether the last period took Target
	double TakenReceivedSeconds = 0.0;
	int32 TailFrames = 0; // frames to play after the input ended
	int32 FramesAfterEnd = 0;

	std::atomic<bool> bStarted{false};
	std::atomic<bool> bFinished{false};
	std::atomic<int64> FramesPlayed{0};
	std::atomic<int64> Underruns{0};
	std::atomic<int64> UnderrunFrames{0};
	std::atomic<int64> UnservedPeriods{0};
};
