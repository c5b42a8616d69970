// What the disk thread reads for play: an ambisonics file, or the mono files of a scene's
// sources. Each gives interleaved frames of the ring's channels.
#pragma once

#include "AmbisonicsFiles.h"
#include "AudioFile.h"
#include "SceneFiles.h"

#include <memory>
#include <vector>

// Not real-time: for the disk thread. Read errors throw FProgramError.
class FLiveInput
{
public:
	virtual ~FLiveInput() = default;

	virtual int32 GetNumChannels() const = 0;
	// Sets OutFrames to at most MaxFrames frames and returns their count: 0 at the end.
	virtual int32 Read(AlignedFloatBuffer& OutFrames, int32 MaxFrames) = 0;
	// From the start again.
	virtual void Rewind() = 0;
};

// An ambisonics file converted to ACN/SN3D, its orders up to Order kept (the lower orders'
// channels come first in ACN order).
class FAmbisonicsFileInput : public FLiveInput
{
public:
	FAmbisonicsFileInput(std::unique_ptr<FAudioFileReader> InReader, const FAmbisonicsInputFormat& InFormat, int32 Order);

	int32 GetNumChannels() const override { return NumKept; }
	int32 Read(AlignedFloatBuffer& OutFrames, int32 MaxFrames) override;
	void Rewind() override;

private:
	std::unique_ptr<FAudioFileReader> Reader;
	const FAmbisonicsInputFormat Format;
	const int32 NumKept;
	AlignedFloatBuffer FileFrames;
	AlignedFloatBuffer Extra;
};

// A scene's sources, one channel each in scene order, for as long as the longest file: a
// shorter one goes on in silence. Throws FProgramError, naming the file, for a source that
// cannot be opened, is not mono, does not say its length or has another rate than the first.
class FSceneSourcesInput : public FLiveInput
{
public:
	explicit FSceneSourcesInput(const FScene& Scene);

	int32 GetNumChannels() const override { return static_cast<int32>(Readers.size()); }
	int32 GetSampleRate() const { return Readers.front()->GetSampleRate(); }
	int64 GetNumFrames() const { return TotalFrames; }
	int32 Read(AlignedFloatBuffer& OutFrames, int32 MaxFrames) override;
	void Rewind() override;

private:
	std::vector<std::unique_ptr<FAudioFileReader>> Readers;
	AlignedFloatBuffer Mono;
	int64 TotalFrames = 0;
	int64 Position = 0;
};
