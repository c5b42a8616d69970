/*
 * Mixes a scene's mono files into one ambisonic bus, block by block. The constructor opens and
 * checks the files and prepares the mixer; each Next call then reads a block per source, evaluates
 * the scene's parameters for that time and mixes. Readers, samples, blocks and parameters all
 * share the scene's source order, so one index means the same source throughout.
 */
#include "SceneStage.h"

#include "AmbisonicsFormat.h"
#include "ProgramError.h"

#include <algorithm>
#include <cstring>

std::vector<std::unique_ptr<FAudioFileReader>> OpenSceneSources(const FScene& Scene)
{
	std::vector<std::unique_ptr<FAudioFileReader>> Readers;
	for (const FSceneSource& Source : Scene.Sources)
	{
		auto Reader = std::make_unique<FAudioFileReader>(Source.Path);
		const std::string Name = "scene source '" + Source.Path + "'";
		if (Reader->GetNumChannels() != 1)
		{
			throw FProgramError(Name + " has " + std::to_string(Reader->GetNumChannels())
				+ " channels: a scene takes mono files, one source each");
		}
		if (!Reader->IsLengthKnown())
		{
			throw FProgramError(Name + " is a stream that does not say how long it is: save it to a file first");
		}
		// The first file sets the rate, and all others must match it because nothing here
		// resamples.
		if (!Readers.empty() && Reader->GetSampleRate() != Readers.front()->GetSampleRate())
		{
			throw FProgramError(Name + " is at " + std::to_string(Reader->GetSampleRate()) + " Hz, the first source at "
				+ std::to_string(Readers.front()->GetSampleRate()) + " Hz: resample it first");
		}
		Readers.push_back(std::move(Reader));
	}
	return Readers;
}

FSceneStage::FSceneStage(const FScene& InScene, int32 Order, int32 InBlockFrames)
	: Scene(InScene), BlockFrames(InBlockFrames)
{
	if (Order < 0 || Order > SoundFieldRendering::MaxAmbisonicOrder)
	{
		throw FProgramError("order " + std::to_string(Order) + " is out of range: a scene is mixed at order 0 to 5");
	}
	Readers = OpenSceneSources(Scene);
	SampleRate = Readers.empty() ? SampleRate : Readers.front()->GetSampleRate();
	for (const std::unique_ptr<FAudioFileReader>& Reader : Readers)
	{
		// The scene lasts as long as its longest source.
		TotalFrames = std::max(TotalFrames, Reader->GetNumFrames());
	}
	const int32 NumSources = static_cast<int32>(Scene.Sources.size());
	if (!Mixer.Prepare(NumSources, Order, BlockFrames, static_cast<float>(SampleRate), Scene.Distance))
	{
		throw FProgramError("the scene's distance settings or size are out of the mixer's range");
	}
	Samples.resize(NumSources);
	Blocks.resize(NumSources);
	for (int32 Index = 0; Index < NumSources; ++Index)
	{
		Samples[Index].Reserve(BlockFrames);
		Blocks[Index].Slot = Index;
	}
}

int32 FSceneStage::Next(AlignedFloatBuffer& OutBus)
{
	// With 1000 frames in total and blocks of 512, successive calls return 512, 488 and then 0,
	// which marks the end.
	const int32 NumFrames = static_cast<int32>(std::min<int64>(BlockFrames, TotalFrames - Position));
	OutBus.Reset();
	if (NumFrames <= 0)
	{
		return 0;
	}
	OutBus.AddZeroed(NumFrames * GetNumChannels());
	// Parameters are taken at the block's last frame: the first 512 frames at 48000 Hz use the
	// time 511 / 48000, about 10.6 ms.
	EvaluateScene(Scene, static_cast<double>(Position + NumFrames - 1) / SampleRate, Parameters);
	for (size_t Index = 0; Index < Readers.size(); ++Index)
	{
		const int32 NumRead = Readers[Index]->ReadFrames(Samples[Index], NumFrames);
		Samples[Index].AddZeroed(NumFrames - NumRead); // a file that has ended goes on in silence
		// Taken anew in each block and after the padding, since growing the array may move its
		// storage.
		Blocks[Index].Samples = Samples[Index].GetData();
		Blocks[Index].Parameters = Parameters[Index];
	}
	Mixer.Mix(Blocks.data(), static_cast<int32>(Blocks.size()), NumFrames, OutBus.GetData());
	Position += NumFrames;
	return NumFrames;
}

// Lets each reader judge whether its own file was complete, with bAllowShort passed on unchanged.
void FSceneStage::CheckComplete(bool bAllowShort) const
{
	for (const std::unique_ptr<FAudioFileReader>& Reader : Readers)
	{
		Reader->CheckCompleteAndWarn(bAllowShort);
	}
}
