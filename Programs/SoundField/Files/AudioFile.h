// Audio files through libsndfile: reading whatever it reads, writing the containers of
// OutputContainers.h.
#pragma once

#include "DSP/AlignedFloatBuffer.h"
#include "SafeOutput.h"
#include "SoundfieldSpeakerPositions.h"

#include <sndfile.h>

#include <string>
#include <vector>

// An input file, read as 32-bit float frames whatever its sample format. Opening failures
// (missing, unreadable, not audio) throw FProgramError with one line naming the file.
class FAudioFileReader
{
public:
	explicit FAudioFileReader(const std::string& InPath);
	~FAudioFileReader();
	FAudioFileReader(const FAudioFileReader&) = delete;
	FAudioFileReader& operator=(const FAudioFileReader&) = delete;

	const std::string& GetPath() const { return Path; }
	int32 GetNumChannels() const { return Info.channels; }
	int32 GetSampleRate() const { return Info.samplerate; }
	// The frames the file holds (as far as libsndfile can tell), or 0 when its length is unknown.
	int64 GetNumFrames() const { return bLengthKnown ? Info.frames : 0; }
	// False for a stream (standard input, a pipe) whose header gives no length: WAV streamed
	// with sizes of 0xFFFFFFFF, read until it ends.
	bool IsLengthKnown() const { return bLengthKnown; }
	// The frames read so far, and how many of their samples were NaN or infinite.
	int64 GetNumFramesRead() const { return NumFramesRead; }
	int64 GetNumNonFiniteSamples() const { return NumNonFiniteSamples; }

	// After the last block: throws FProgramError when the file ended before the frames its
	// header announces (a file cut short, or cut while it was read), unless bAllowShort, which
	// gives a warning instead; warns once when samples were not finite numbers.
	void CheckCompleteAndWarn(bool bAllowShort) const;

	// The container, libsndfile's SF_FORMAT_WAV, SF_FORMAT_CAF, ...
	int GetContainer() const { return Info.format & SF_FORMAT_TYPEMASK; }
	// Whether the file is WAVE_FORMAT_EXTENSIBLE with the ambisonic B-format sub-type (.amb).
	bool IsBFormat() const;

	// The mixer channel ids of the file's channel mask, one per channel in channel order, or
	// empty when the file carries no mask that names a speaker for every channel.
	std::vector<int32> GetChannelIds() const;

	// Reads the next frames, at most MaxFrames, into Out (emptied first, storage kept, so a
	// buffer reserved for MaxFrames frames is never reallocated). Returns the frames read: fewer
	// than MaxFrames only at the end of the file. A read error throws FProgramError.
	int32 ReadFrames(AlignedFloatBuffer& Out, int32 MaxFrames);

private:
	std::string Path;
	SF_INFO Info{};
	SNDFILE* File = nullptr;
	int64 NumAnnouncedFrames = 0;
	bool bLengthKnown = true;
	int64 NumFramesRead = 0;
	int64 NumNonFiniteSamples = 0;
};

// How an output file is written: in the container its name says (ChooseOutputFileFormat: WAV
// by default, RF64 when a WAV file may pass the RIFF limit, whose 32-bit sizes would wrap), at
// the given rate, 32-bit float or 16/24-bit integer samples (clipped to full scale). With
// Speakers it carries their channel mask where the container and the mask can say it (ids 0 to
// 17 in ascending order; WAV as WAVE_FORMAT_EXTENSIBLE, CAF, AIFF); without, no mask, as for
// ambisonics.
struct FAudioOutputFormat
{
	int32 NumChannels = 0;
	int32 SampleRate = 48000;
	int32 Bits = 32;
	const TArray<FSpeakerPositionInfo>* Speakers = nullptr;
	// WAVE_FORMAT_EXTENSIBLE with the ambisonic B-format sub-type (.amb, FuMa); no speakers.
	bool bBFormat = false;
	// The frames expected, −1 when unknown: a WAV output that may pass the RIFF limit is RF64. A
	// WAV or AIFF output that passes it after all fails instead of wrapping.
	int64 NumFrames = 0;
};

// The most bytes a RIFF (WAV) file may hold: its sizes are 32-bit. The environment variable
// SOUNDFIELD_RIFF_LIMIT (bytes) lowers it, for tests.
int64 GetRiffLimit();

// An output file written under a temporary name (FPendingOutput) and renamed over its path by
// Commit; destroying the writer before Commit removes the temporary file.
class FAudioFileWriter
{
public:
	FAudioFileWriter(const std::string& InPath, const FAudioOutputFormat& Format);
	~FAudioFileWriter();
	FAudioFileWriter(const FAudioFileWriter&) = delete;
	FAudioFileWriter& operator=(const FAudioFileWriter&) = delete;

	const std::string& GetPath() const { return Output.GetPath(); }

	// Appends the whole frames of Block (its length divided by the channel count). Integer
	// output gets 0 for a NaN (libsndfile would give full scale). No allocation of its own
	// unless a block holds a NaN. A write error throws FProgramError.
	void WriteFrames(const AlignedFloatBuffer& Block);

	// Closes the file and moves it to its final name. Throws FProgramError when either fails.
	void Commit();

private:
	FPendingOutput Output;
	int32 NumChannels = 0;
	bool bInteger = false;
	bool bSizesAre32Bit = true;
	const char* ContainerName = "";
	int64 BytesPerFrame = 0;
	int64 NumBytesWritten = 0;
	AlignedFloatBuffer Cleaned; // a block with its NaNs made 0, for integer output
	SNDFILE* File = nullptr;
};

// The libsndfile channel map of a layout's channel mask (a lone speaker is the centre of a mono
// file), or empty when a mask cannot describe it.
std::vector<int> MakeChannelMap(const TArray<FSpeakerPositionInfo>& Speakers);
