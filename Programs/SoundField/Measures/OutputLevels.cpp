/*
 * Applies a pass's gain to blocks of interleaved samples, gathers their levels and, unless the
 * pass only measures, writes them to a file. Peaks, sums of squares and the clip count build up
 * over the WriteFrames calls, so the getters describe the audio so far, after the gain. Commit
 * comes last: it finishes the file and judges clipping from those totals.
 */
#include "OutputLevels.h"

#include "OutputContainers.h"
#include "ProgramError.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

FLeveledOutput::FLeveledOutput(
	const std::string& InPath, const FAudioOutputFormat& Format, const FLevelPass& InPass, bool bMeasureLoudness)
	: Path(InPath), Pass(InPass), NumChannels(Format.NumChannels), Bits(Format.Bits),
	  Peaks(static_cast<std::size_t>(Format.NumChannels), 0.0), SumsOfSquares(static_cast<std::size_t>(Format.NumChannels), 0.0)
{
	if (!Pass.bMeasuring)
	{
		Writer.emplace(Path, Format);
	}
	else
	{
		// A name the writing pass would refuse is refused before the input is measured.
		ChooseOutputFileFormat(Path, Format, Format.Speakers != nullptr && !MakeChannelMap(*Format.Speakers).empty());
	}
	// The meter exists only in a writing pass, so the loudness is that of the audio after its
	// final gain.
	if (Format.Speakers != nullptr && bMeasureLoudness && !Pass.bMeasuring && Format.NumChannels <= FLoudnessMeter::MaxChannels)
	{
		Loudness = std::make_unique<FLoudnessMeter>(*Format.Speakers, Format.SampleRate);
	}
}

void FLeveledOutput::WriteFrames(const AlignedFloatBuffer& Block)
{
	const AlignedFloatBuffer* Out = &Block;
	// At unit gain the caller's block is used directly, without a copy; otherwise the scaled copy
	// takes its place for the levels, the loudness and the writer alike.
	if (Pass.Gain != 1.0)
	{
		const float Gain = static_cast<float>(Pass.Gain);
		Scaled.Reset();
		Scaled.AddUninitialized(Block.Num());
		std::transform(Block.GetData(), Block.GetData() + Block.Num(), Scaled.GetData(), [Gain](float Sample) { return Sample * Gain; });
		Out = &Scaled;
	}
	// The division drops a trailing partial frame from the levels: 7 samples in 2 channels count
	// as 3 frames.
	const int32 NumBlockFrames = Out->Num() / NumChannels;
	const float* Samples = Out->GetData();
	double* Peak = Peaks.data();
	double* SumOfSquares = SumsOfSquares.data();
	for (int32 Frame = 0; Frame < NumBlockFrames; ++Frame)
	{
		const float* FrameSamples = Samples + static_cast<std::ptrdiff_t>(Frame) * NumChannels;
		for (int32 Channel = 0; Channel < NumChannels; ++Channel)
		{
			const double Magnitude = std::fabs(static_cast<double>(FrameSamples[Channel]));
			Peak[Channel] = std::max(Peak[Channel], Magnitude);
			SumOfSquares[Channel] += Magnitude * Magnitude;
			// A sample at exactly 1.0 is not counted; only those beyond full scale are.
			NumClipped += Magnitude > 1.0 ? 1 : 0;
		}
	}
	NumFrames += NumBlockFrames;
	if (Loudness)
	{
		Loudness->AddFrames(Samples, NumBlockFrames);
	}
	if (Writer)
	{
		Writer->WriteFrames(*Out);
	}
}

void FLeveledOutput::Commit()
{
	// The measuring pass has no writer, so it neither finishes a file nor warns.
	if (!Writer)
	{
		return;
	}
	Writer->Commit();
	// Samples past 1.0 are counted at every bit depth, but 32-bit outputs get no warning.
	if (Bits != 32 && NumClipped > 0)
	{
		const double PeakDecibels = AmplitudeToDecibels(GetPeak());
		std::fprintf(stderr,
			"soundfield: warning: %lld of %lld samples of '%s' clipped at full scale (peak %+.1f dBFS); "
			"--normalize or --gain %.1f avoids it\n",
			static_cast<long long>(NumClipped), static_cast<long long>(NumFrames * NumChannels), Path.c_str(),
			PeakDecibels, -std::ceil(PeakDecibels * 10.0) / 10.0);
	}
}

double FLeveledOutput::GetPeak() const
{
	return Peaks.empty() ? 0.0 : *std::max_element(Peaks.begin(), Peaks.end());
}

double FLeveledOutput::GetRms(int32 Channel) const
{
	// The mean is taken per channel over frames: 4 frames of 0.5 sum to 1.0, average 0.25 and give
	// an RMS of 0.5. The guard avoids 0/0 before the first frame.
	return NumFrames > 0 ? std::sqrt(SumsOfSquares[Channel] / static_cast<double>(NumFrames)) : 0.0;
}

double FLeveledOutput::GetIntegratedLoudness() const
{
	// The level of amplitude 0 is −∞, the same answer the meter gives for silence.
	return Loudness ? Loudness->GetIntegratedLoudness() : AmplitudeToDecibels(0.0);
}

void RequireSecondReading(const std::string& Path)
{
	struct stat Status;
	// A path that stat cannot examine passes this check, so a missing file is not reported here.
	// stat follows symbolic links, so a link to a regular file passes too.
	if (stat(Path.c_str(), &Status) == 0 && !S_ISREG(Status.st_mode))
	{
		throw FProgramError("--normalize reads the input twice, and '" + Path
			+ "' is a stream or a device that can be read once: save it to a file first, or give --gain instead");
	}
}
