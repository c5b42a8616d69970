/*
 * Supplies the disk thread with interleaved frames from one ambisonics file or from several mono
 * files. The first kind converts a block and then drops the unwanted higher channels; the second
 * weaves one channel per file and fills up with zeros. Both rewind by opening their files again
 * under the same path.
 */
#include "LiveInputs.h"

#include "AmbisonicsFormat.h"
#include "SceneStage.h"

#include <algorithm>
#include <cstring>

FAmbisonicsFileInput::FAmbisonicsFileInput(
	std::unique_ptr<FAudioFileReader> InReader, const FAmbisonicsInputFormat& InFormat, int32 Order)
	: Reader(std::move(InReader)), Format(InFormat), NumKept(SoundFieldRendering::NumChannelsOfOrder(Order))
{
}

int32 FAmbisonicsFileInput::Read(AlignedFloatBuffer& OutFrames, int32 MaxFrames)
{
	if (Reader->ReadFrames(FileFrames, MaxFrames) == 0)
	{
		OutFrames.Reset();
		return 0;
	}
	ConvertInputFrames(Format, FileFrames, OutFrames, Extra);
	const int32 NumAmbi = Format.GetNumAmbiChannels();
	const int32 NumFrames = OutFrames.Num() / NumAmbi;
	// Closes the gaps in place, going forward so that no frame is overwritten before it has moved;
	// frame 0 is in place already. Keeping 9 of 16 channels moves frame 1 from sample 16 to 9,
	// where the ranges overlap, hence memmove.
	for (int32 Frame = 1; NumKept < NumAmbi && Frame < NumFrames; ++Frame)
	{
		std::memmove(OutFrames.GetData() + Frame * NumKept, OutFrames.GetData() + Frame * NumAmbi, sizeof(float) * NumKept);
	}
	OutFrames.SetNumZeroed(NumFrames * NumKept);
	return NumFrames;
}

void FAmbisonicsFileInput::Rewind()
{
	Reader = std::make_unique<FAudioFileReader>(Reader->GetPath());
}

FSceneSourcesInput::FSceneSourcesInput(const FScene& Scene)
	: Readers(OpenSceneSources(Scene))
{
	for (const std::unique_ptr<FAudioFileReader>& Reader : Readers)
	{
		TotalFrames = std::max(TotalFrames, Reader->GetNumFrames());
	}
}

int32 FSceneSourcesInput::Read(AlignedFloatBuffer& OutFrames, int32 MaxFrames)
{
	const int32 NumFrames = static_cast<int32>(std::min<int64>(MaxFrames, TotalFrames - Position));
	const int32 NumSources = GetNumChannels();
	OutFrames.Reset();
	OutFrames.AddZeroed(std::max(0, NumFrames) * NumSources);
	for (int32 Source = 0; Source < NumSources && NumFrames > 0; ++Source)
	{
		const int32 NumRead = Readers[static_cast<size_t>(Source)]->ReadFrames(Mono, NumFrames);
		// A file that has ended gives fewer frames or none, and its channel keeps the zeros set
		// above.
		for (int32 Frame = 0; Frame < NumRead; ++Frame)
		{
			OutFrames[Frame * NumSources + Source] = Mono[Frame];
		}
	}
	Position += std::max(0, NumFrames);
	return std::max(0, NumFrames);
}

void FSceneSourcesInput::Rewind()
{
	for (std::unique_ptr<FAudioFileReader>& Reader : Readers)
	{
		Reader = std::make_unique<FAudioFileReader>(Reader->GetPath());
	}
	Position = 0;
}
