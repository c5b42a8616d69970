// The container and sample encoding of an output file, chosen from its name.
#pragma once

#include "AudioFile.h"

#include <string>

struct FOutputFileFormat
{
	// libsndfile's SF_FORMAT_* container | sample encoding.
	int SndFileFormat = 0;
	// The container's sizes are 32-bit (WAV, AIFF): it must not pass GetRiffLimit().
	bool bSizesAre32Bit = false;
	// The container's name for messages: "WAV", "FLAC", ...
	const char* Name = "";
};

// The file format of an output named Path: by its extension, .wav, .wave, .amb (WAV:
// WAVE_FORMAT_EXTENSIBLE when it carries a channel mask or the B-format flag, RF64 when it may
// pass the RIFF limit), .rf64, .w64, .aiff, .aif, .caf, .flac (16 or 24-bit integers, at most
// 8 channels) or .ogg (Vorbis, which stores no sample bits); a name without an extension, a
// device or standard output ("-") is WAV. bChannelMask says the output carries a channel
// mask. Throws FProgramError with one line for any other extension (listing those that
// work), for samples or a channel count the container cannot hold, for the B-format flag
// outside WAV, and for an AIFF output that would pass its 32-bit sizes.
FOutputFileFormat ChooseOutputFileFormat(const std::string& Path, const FAudioOutputFormat& Format, bool bChannelMask);

// Room kept for the header and the peak chunk beside the samples of a file of 32-bit sizes.
constexpr int64 OutputHeaderBytes = 4096;
