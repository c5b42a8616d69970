// The level of an output file: --gain, --normalize (peak to −1 dBFS in two passes), the peak,
// the RMS and the loudness of what was written, and a warning when integer samples clip.
#pragma once

#include "AudioFile.h"
#include "Loudness.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct FLevelOptions
{
	double GainDecibels = 0.0; // --gain
	bool bNormalize = false; // --normalize: the gain that brings the peak to −1 dBFS
};

// One pass over an output. The measuring pass of --normalize writes nothing and only finds the
// peak; a writing pass applies its gain.
struct FLevelPass
{
	double Gain = 1.0; // linear
	bool bMeasuring = false;
};

// An output file written at the gain of its pass (or, in the measuring pass, not written),
// keeping the peak of each channel, its sum of squares and, for speaker outputs whose loudness
// is asked for, the integrated loudness of the writing pass (of at most
// FLoudnessMeter::MaxChannels speakers). Integer outputs whose samples go past full scale get a one-line
// warning on stderr at Commit.
class FLeveledOutput
{
public:
	FLeveledOutput(const std::string& InPath, const FAudioOutputFormat& Format, const FLevelPass& InPass,
		bool bMeasureLoudness = false);

	// Appends the whole frames of Block, scaled by the pass's gain. Allocates only when its
	// scaled copy must grow.
	void WriteFrames(const AlignedFloatBuffer& Block);

	// Finishes the file (see FAudioFileWriter::Commit) and reports clipping.
	void Commit();

	double GetPeak() const; // the greatest magnitude over every channel
	double GetPeak(int32 Channel) const { return Peaks[Channel]; }
	double GetRms(int32 Channel) const;
	// LUFS of a speaker output, −∞ for ambisonics, audio too short to gate and an output whose
	// loudness was not asked for.
	double GetIntegratedLoudness() const;
	// Whether the integrated loudness is measured: asked for, a writing pass, a speaker output
	// of at most FLoudnessMeter::MaxChannels channels.
	bool MeasuresLoudness() const { return Loudness != nullptr; }

private:
	std::string Path;
	FLevelPass Pass;
	int32 NumChannels;
	int32 Bits;
	std::optional<FAudioFileWriter> Writer;
	std::unique_ptr<FLoudnessMeter> Loudness;
	AlignedFloatBuffer Scaled;
	std::vector<double> Peaks;
	std::vector<double> SumsOfSquares;
	int64 NumFrames = 0;
	int64 NumClipped = 0;
};

// Throws FProgramError unless the input at Path can be read a second time (a regular file, not
// a stream or a device), as --normalize does.
void RequireSecondReading(const std::string& Path);

// Runs Pass(const FLevelPass&) once at the gain of --gain or, with --normalize, twice over the
// input at InputPath: first measuring the peak, then at the gain that brings it to −1 dBFS.
// Pass returns the peak of its output (before the pass's gain). A silent output is left at unit
// gain.
template <typename FPass>
void RunWithLevels(const FLevelOptions& Options, const std::string& InputPath, FPass&& Pass)
{
	if (!Options.bNormalize)
	{
		Pass(FLevelPass{std::pow(10.0, Options.GainDecibels / 20.0), false});
		return;
	}
	RequireSecondReading(InputPath);
	const double Peak = Pass(FLevelPass{1.0, true});
	constexpr double NormalizedPeak = 0.8912509381337456; // −1 dBFS
	Pass(FLevelPass{Peak > 0.0 ? NormalizedPeak / Peak : 1.0, false});
}
