/*
 * Turns frames from the ring into one period of output for the audio callback. Render reads the
 * ring, mixes scene sources to ambisonics if there is a scene, takes the newest orientation handed
 * over, and then plays through either the speaker decoder or the binaural renderer. Target is the
 * orientation wanted and Listener the one last played, so a difference between them marks a turn.
 * The buffers are sized for MaxFrames up front, and the counters and state flags are atomics for
 * other threads to read.
 */
#include "LiveRenderer.h"

#include <algorithm>
#include <cstring>

namespace
{
	// One increment by the audio thread, the only writer; others read.
	void Add(std::atomic<int64>& Counter, int64 Amount)
	{
		// A separate load and store lose no count with a single writer, and they spare the audio
		// thread an atomic read-modify-write.
		Counter.store(Counter.load(std::memory_order_relaxed) + Amount, std::memory_order_relaxed);
	}

	void Deinterleave(const float* Frames, int32 NumChannels, int32 NumFrames, float* const* Outputs)
	{
		for (int32 Channel = 0; Channel < NumChannels; ++Channel)
		{
			float* Output = Outputs[Channel];
			for (int32 Frame = 0; Frame < NumFrames; ++Frame)
			{
				Output[Frame] = Frames[Frame * NumChannels + Channel];
			}
		}
	}
}

FLiveRenderer::FLiveRenderer(FFrameRing& InRing, FOrientationHandoff& InOrientations, int32 InNumAmbiChannels, int32 InMaxFrames)
	: Ring(InRing), Orientations(InOrientations), NumAmbiChannels(InNumAmbiChannels), MaxFrames(InMaxFrames)
{
	Packet.NumChannels = NumAmbiChannels;
	Packet.AudioBuffer.AddZeroed(MaxFrames * NumAmbiChannels);
}

FLiveRenderer::FLiveRenderer(FFrameRing& InRing, FOrientationHandoff& InOrientations, std::unique_ptr<FDecodeStage> InDecoder,
	int32 InNumAmbiChannels, int32 InMaxFrames)
	: FLiveRenderer(InRing, InOrientations, InNumAmbiChannels, InMaxFrames)
{
	Decoder = std::move(InDecoder);
	WarmUp();
}

FLiveRenderer::FLiveRenderer(FFrameRing& InRing, FOrientationHandoff& InOrientations, const FBinauralStageOptions& Options,
	int32 SampleRate, int32 InMaxFrames)
	: FLiveRenderer(InRing, InOrientations, (Options.Order + 1) * (Options.Order + 1), InMaxFrames)
{
	Binaural = std::make_unique<FBinauralRenderer>();
	PrepareBinauralRenderer(Options, SampleRate, *Binaural);
	Binaural->SetHeadOrientation(HeadOfListener(Listener), false);
	Stereo.AddZeroed(2 * MaxFrames);
	// After the input ends, this many more frames have to be played before the renderer counts as
	// finished, so that the delayed sound still comes out.
	TailFrames = Binaural->GetLatencyFrames();
}

void FLiveRenderer::WarmUp()
{
	// The decoder's buffers reach their size on the first calls of the largest period (its
	// copy of the previous gains on the second); silence at the starting orientation changes
	// nothing that the first real period would see.
	for (int32 Call = 0; Call < 3; ++Call)
	{
		// Both output buffers are warmed, because a crossfade decodes into the second one as well.
		Decoder->Decode(Packet, Listener, Speakers);
		Decoder->Decode(Packet, Listener, TurnedSpeakers);
	}
}

void FLiveRenderer::MixScene(std::unique_ptr<FLiveSceneMixer> InScene)
{
	// To be called before rendering starts: it allocates, and Render reads Scene without
	// synchronisation. The ring then has to carry one channel per source, as Render reads its
	// frames into SourceFrames.
	Scene = std::move(InScene);
	SourceFrames.AddZeroed(MaxFrames * Scene->GetNumSources());
}

FLiveCounts FLiveRenderer::GetCounts() const
{
	return FLiveCounts{FramesPlayed.load(std::memory_order_relaxed), Underruns.load(std::memory_order_relaxed),
		UnderrunFrames.load(std::memory_order_relaxed), UnservedPeriods.load(std::memory_order_relaxed)};
}

void FLiveRenderer::Render(int32 NumFrames, float* const* Outputs)
{
	const int32 NumOutputs = GetNumOutputs();
	// Before the start, a period is silent and leaves the ring untouched. A period larger than
	// MaxFrames would not fit the buffers, so it is silent too and is counted as unserved.
	if (!bStarted.load(std::memory_order_acquire) || NumFrames > MaxFrames)
	{
		if (NumFrames > MaxFrames)
		{
			Add(UnservedPeriods, 1);
		}
		for (int32 Channel = 0; Channel < NumOutputs; ++Channel)
		{
			std::memset(Outputs[Channel], 0, sizeof(float) * static_cast<size_t>(NumFrames));
		}
		return;
	}

	// Closed before the read: a short read then is the end, not an underrun.
	const bool bEnded = Ring.IsClosed();
	Packet.AudioBuffer.Reset();
	Packet.AudioBuffer.AddUninitialized(NumFrames * NumAmbiChannels);
	// With a scene the ring holds source channels, which need mixing first; without one it holds
	// ambisonics frames, which go straight into the packet.
	float* Input = Scene ? SourceFrames.GetData() : Packet.AudioBuffer.GetData();
	const int32 NumRingChannels = Ring.GetNumChannels();
	const int32 Got = Ring.Read(Input, NumFrames);
	// Whatever the ring could not supply becomes silence, instead of stale or uninitialised
	// samples.
	std::fill(Input + Got * NumRingChannels, Input + NumFrames * NumRingChannels, 0.0f);
	if (Scene)
	{
		// Past the end only silence: the mixer's filters ring no further, as the scene command
		// stops mixing at the end of its sources.
		const int32 NumMixed = bEnded ? Got : NumFrames;
		float* Bus = Packet.AudioBuffer.GetData();
		std::fill(Bus + NumMixed * NumAmbiChannels, Bus + NumFrames * NumAmbiChannels, 0.0f);
		if (NumMixed > 0)
		{
			Scene->Mix(Input, NumMixed, Bus);
		}
	}
	Add(FramesPlayed, Got);
	// If 200 of 256 frames came while the ring was still open, this counts one underrun of 56
	// frames.
	if (Got < NumFrames && !bEnded)
	{
		Add(Underruns, 1);
		Add(UnderrunFrames, NumFrames - Got);
	}
	FHandedOrientation Handed;
	bTookOrientation = Orientations.Take(Handed);
	if (bTookOrientation)
	{
		Target = Handed.Orientation;
		TakenReceivedSeconds = Handed.ReceivedSeconds;
	}

	if (Decoder)
	{
		PlaySpeakers(NumFrames, Outputs);
	}
	else
	{
		PlayHeadphones(NumFrames, Outputs);
	}

	// Counts the silent frames played since the end. With a tail of 300 and periods of 256, a last
	// read of 100 frames counts 156, and the next period brings 412 and finishes.
	if (bEnded && Got < NumFrames)
	{
		FramesAfterEnd += NumFrames - Got;
		if (FramesAfterEnd >= TailFrames)
		{
			bFinished.store(true, std::memory_order_release);
		}
	}
}

void FLiveRenderer::PlaySpeakers(int32 NumFrames, float* const* Outputs)
{
	const int32 NumSpeakers = Decoder->GetNumSpeakers();
	// A crossfade decodes the same packet twice, which suits a decoder that carries no state from
	// call to call. In the other cases the packet is decoded once, at the new orientation.
	const bool bCrossfade = Target != Listener && Decoder->GetPath() == EDecodePath::Direct && !Decoder->IsDesigned()
		&& Decoder->IsStateless();
	if (!bCrossfade)
	{
		Decoder->Decode(Packet, Target, Speakers);
		Deinterleave(Speakers.GetData(), NumSpeakers, NumFrames, Outputs);
		Listener = Target;
		return;
	}
	Decoder->Decode(Packet, Listener, Speakers);
	Decoder->Decode(Packet, Target, TurnedSpeakers);
	Listener = Target;
	// Weighted so that the last frame, at a share of 1, is the new orientation's to the bit.
	const float* From = Speakers.GetData();
	const float* To = TurnedSpeakers.GetData();
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		// For four frames the shares are 0.25, 0.5, 0.75 and 1, so the first frame already moves a
		// step away from the old orientation.
		const float Share = static_cast<float>(Frame + 1) / static_cast<float>(NumFrames);
		for (int32 Channel = 0; Channel < NumSpeakers; ++Channel)
		{
			const int32 Sample = Frame * NumSpeakers + Channel;
			Outputs[Channel][Frame] = From[Sample] * (1.0f - Share) + To[Sample] * Share;
		}
	}
}

void FLiveRenderer::PlayHeadphones(int32 NumFrames, float* const* Outputs)
{
	// No crossfade is made here: the renderer is given the target before it processes the period.
	Binaural->SetHeadOrientation(HeadOfListener(Target));
	Listener = Target;
	Binaural->Process(Packet.AudioBuffer.GetData(), Stereo.GetData(), NumFrames);
	Deinterleave(Stereo.GetData(), 2, NumFrames, Outputs);
}
