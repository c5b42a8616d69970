// A scene's sources mixed block by block into one ambisonic bus by the module's source mixer:
// for the scene command and any other reader of scenes.
#pragma once

#include "AmbisonicsSourceMixer.h"
#include "AudioFile.h"
#include "DSP/AlignedFloatBuffer.h"
#include "SceneFiles.h"

#include <memory>
#include <vector>

// Opens the file of every source of Scene, in scene order. Throws FProgramError, naming the
// file, for one that cannot be opened, has more than one channel, does not say how long it is,
// or has another sample rate than the first.
std::vector<std::unique_ptr<FAudioFileReader>> OpenSceneSources(const FScene& Scene);

// Opens every source's file and mixes them, block after block, at the scene's positions at
// each block's last frame (the mixer glides to them across the block). The bus runs as long as
// the longest file; a shorter one goes on in silence. Real-time after construction but for the
// file reads: the mixer allocates nothing. One thread.
class FSceneStage
{
public:
	// Throws FProgramError as OpenSceneSources, and for an order outside 0 to 5.
	FSceneStage(const FScene& InScene, int32 Order, int32 InBlockFrames);

	int32 GetSampleRate() const { return SampleRate; }
	int32 GetNumChannels() const { return Mixer.GetNumChannels(); }
	int64 GetNumFrames() const { return TotalFrames; }

	// Sets OutBus to the next block of at most the block size (frames × GetNumChannels()) and
	// returns its frames: 0 after the end.
	int32 Next(AlignedFloatBuffer& OutBus);

	// After the last block: throws FProgramError when a file ended before its header said.
	void CheckComplete(bool bAllowShort) const;

private:
	const FScene& Scene;
	std::vector<std::unique_ptr<FAudioFileReader>> Readers;
	std::vector<AlignedFloatBuffer> Samples;
	std::vector<SoundFieldRendering::FAmbisonicsSourceParameters> Parameters;
	std::vector<SoundFieldRendering::FAmbisonicsSourceBlock> Blocks;
	SoundFieldRendering::FAmbisonicsSourceMixer Mixer;
	int32 BlockFrames;
	int32 SampleRate = 48000;
	int64 TotalFrames = 0;
	int64 Position = 0;
};
