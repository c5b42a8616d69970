// Ambisonics files: what an input holds, told by the file itself (an .amb B-format flag, an
// ambiX CAF's own description) or by --input-format, and how its channels become the
// module's ACN/SN3D channels; and how ACN/SN3D is written in the convention asked for.
//
// Beside the ambisonic channels a file may carry two more, a head-locked stereo pair after
// them ((N + 1)² + 2 channels). They pass through unconverted.
#pragma once

#include "AmbisonicConventions.h"
#include "AmbisonicsFormat.h"
#include "AudioFile.h"

#include <optional>
#include <string>

// How the channels of an ambisonics input are read.
struct FAmbisonicsInputFormat
{
	int32 Order = 0;
	int32 NumFileChannels = 0; // every channel of the file
	int32 NumExtraChannels = 0; // 0 or 2, after the ambisonic ones
	FChannelMatrix ToAmbiX; // the file's ambisonic channels to the (Order + 1)² ACN/SN3D ones
	std::string Description; // what the file was read as, e.g. "fuma (its .amb B-format flag)"
	std::string Note; // a line for the user about how the file was read, or empty
	std::string Warning; // a line about what the file holds that the user must see, or empty

	int32 GetNumAmbiChannels() const { return SoundFieldRendering::NumChannelsOfOrder(Order); }
};

// What Reader holds: an ambiX CAF (read through libambix, its adaptor matrix applied), an
// .amb file (FuMa), else Stated (ambix when not given), with the order from the channel count.
// A channel mask of speakers on a file of (N + 1)² channels is set aside with a Note (tools
// write default masks); on any other count it says the file is speaker audio, unless Stated
// is given. Throws FProgramError, naming the file, when Stated contradicts what the file says
// of itself, when the file is speaker audio, when the channel count fits no order of its
// convention from 1 up, when it has extra channels other than a pair, or when an extended ambiX
// file's adaptor matrix holds a gain that is not finite.
FAmbisonicsInputFormat DetectAmbisonicsInput(const FAudioFileReader& Reader, std::optional<EAmbisonicConvention> Stated);

// Throws FProgramError, naming the file, when Reader says of itself that it holds ambisonics
// (an .amb B-format flag, an ambiX CAF): speaker audio is expected.
void CheckNotAmbisonics(const FAudioFileReader& Reader);

// Splits frames read from the file into ACN/SN3D frames (OutAmbi) and the extra channels
// (OutExtra, empty without them); returns how many ACN/SN3D samples the conversion made not
// finite from frames of finite samples. Allocates only when the outputs must grow.
int64 ConvertInputFrames(const FAmbisonicsInputFormat& Format, const AlignedFloatBuffer& FileFrames,
	AlignedFloatBuffer& OutAmbi, AlignedFloatBuffer& OutExtra);

// The warning of the end of a run when the conversion made samples that are not finite of
// finite ones: a finite matrix whose sums pass a float (Reader's own warning tells of those the
// file held).
void WarnOfNonFiniteConversion(const FAudioFileReader& Reader, int64 NumNonFiniteConverted);

// How ACN/SN3D frames are written in a convention.
struct FAmbisonicsOutputFormat
{
	EAmbisonicConvention Convention = EAmbisonicConvention::AmbiX;
	int32 Order = 0;
	int32 NumExtraChannels = 0;
	FChannelMatrix FromAmbiX;

	int32 GetNumFileChannels() const { return FromAmbiX.NumOutputs + NumExtraChannels; }
	// The file's format: fuma is written as .amb (B-format flag), the others as plain WAV.
	FAudioOutputFormat GetFileFormat(int32 SampleRate, int32 Bits) const;
};

// Throws FProgramError for an order the convention does not define (before any file is made).
FAmbisonicsOutputFormat MakeAmbisonicsOutput(EAmbisonicConvention Convention, int32 Order, int32 NumExtraChannels);

// Joins ACN/SN3D frames and the extra channels (ignored when the format has none) into the
// file's frames. Allocates only when OutFile must grow.
void ConvertOutputFrames(const FAmbisonicsOutputFormat& Format, const AlignedFloatBuffer& Ambi,
	const AlignedFloatBuffer& Extra, AlignedFloatBuffer& OutFile);
