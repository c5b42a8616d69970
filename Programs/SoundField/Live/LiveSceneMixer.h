// A scene's sources mixed into the ambisonic bus inside the audio callback, by the module's
// source mixer, as the scene command mixes them block by block.
#pragma once

#include "AmbisonicsSourceMixer.h"
#include "DSP/AlignedFloatBuffer.h"
#include "SceneFiles.h"

#include <vector>

// The sources' samples come one channel per source in scene order; each period the mixer
// glides to the positions at the period's last frame, as the scene command does at each
// block's last frame (so `scene --block 64` renders what play plays at 64-frame periods). The
// scene's time runs with the periods played. The constructor allocates (throws FProgramError
// when the mixer refuses the scene); Mix allocates nothing and takes no lock. Scene must
// outlive the mixer.
class FLiveSceneMixer
{
public:
	FLiveSceneMixer(const FScene& InScene, int32 Order, int32 MaxFrames, int32 InSampleRate);

	int32 GetNumSources() const { return static_cast<int32>(Blocks.size()); }

	// Audio thread: OutBus (NumFrames × the bus's channels) is set to the mix of SourceFrames
	// (NumFrames × GetNumSources()).
	void Mix(const float* SourceFrames, int32 NumFrames, float* OutBus);

private:
	const FScene& Scene;
	const int32 SampleRate;
	SoundFieldRendering::FAmbisonicsSourceMixer Mixer;
	std::vector<SoundFieldRendering::FAmbisonicsSourceParameters> Parameters;
	std::vector<SoundFieldRendering::FAmbisonicsSourceBlock> Blocks;
	std::vector<AlignedFloatBuffer> Samples;
	int64 Position = 0;
};
