/*
 * Turns interleaved source samples into one period of the ambisonic bus: the constructor sizes all
 * the storage, then each Mix moves the sources to where the scene has them at the period's last
 * frame and advances the position that the next call starts from.
 */
#include "LiveSceneMixer.h"

#include "ProgramError.h"

#include <algorithm>

FLiveSceneMixer::FLiveSceneMixer(const FScene& InScene, int32 Order, int32 MaxFrames, int32 InSampleRate)
	: Scene(InScene), SampleRate(InSampleRate)
{
	const int32 NumSources = static_cast<int32>(Scene.Sources.size());
	if (!Mixer.Prepare(NumSources, Order, MaxFrames, static_cast<float>(SampleRate), Scene.Distance))
	{
		throw FProgramError("the scene's distance settings or size are out of the mixer's range");
	}
	Blocks.resize(static_cast<size_t>(NumSources));
	Samples.resize(static_cast<size_t>(NumSources));
	for (int32 Source = 0; Source < NumSources; ++Source)
	{
		Samples[static_cast<size_t>(Source)].AddZeroed(MaxFrames);
		Blocks[static_cast<size_t>(Source)].Slot = Source;
		// The block keeps a raw pointer into this buffer, so the buffer must not be reallocated
		// afterwards.
		Blocks[static_cast<size_t>(Source)].Samples = Samples[static_cast<size_t>(Source)].GetData();
	}
	// Sized once here, so that evaluating the scene in the callback keeps its storage.
	EvaluateScene(Scene, 0.0, Parameters);
}

void FLiveSceneMixer::Mix(const float* SourceFrames, int32 NumFrames, float* OutBus)
{
	const int32 NumSources = GetNumSources();
	std::fill(OutBus, OutBus + NumFrames * Mixer.GetNumChannels(), 0.0f);
	// Position counts the frames mixed before this period: at 48000 Hz the second 64-frame period
	// is evaluated at (64 + 64 - 1) / 48000 s.
	EvaluateScene(Scene, static_cast<double>(Position + NumFrames - 1) / SampleRate, Parameters);
	for (int32 Source = 0; Source < NumSources; ++Source)
	{
		float* Mono = Samples[static_cast<size_t>(Source)].GetData();
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			Mono[Frame] = SourceFrames[Frame * NumSources + Source];
		}
		Blocks[static_cast<size_t>(Source)].Parameters = Parameters[static_cast<size_t>(Source)];
	}
	Mixer.Mix(Blocks.data(), NumSources, NumFrames, OutBus);
	Position += NumFrames;
}
