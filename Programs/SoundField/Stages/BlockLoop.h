// The loop every file command runs: read a block, hand it through the module, write the result.
#pragma once

#include "AudioFile.h"
#include "Assertions/CheckRecorder.h"
#include "Progress.h"

#include <string>

// Where a block lies in its file.
struct FBlockSpan
{
	int64 FirstFrame = 0;
	int32 NumFrames = 0;
	int64 TotalFrames = 0;

	// Fractions of the file at the block's first frame, its middle and just past its end.
	double StartFraction() const { return Fraction(static_cast<double>(FirstFrame)); }
	double MiddleFraction() const { return Fraction(static_cast<double>(FirstFrame) + 0.5 * NumFrames); }
	double EndFraction() const { return Fraction(static_cast<double>(FirstFrame + NumFrames)); }

private:
	double Fraction(double Frame) const { return TotalFrames > 0 ? Frame / static_cast<double>(TotalFrames) : 0.0; }
};

// Throws FProgramError naming the first check the module reported, if any: a run whose
// module calls failed must not end as a success.
void ThrowOnReportedCheck(const FScopedCheckRecorder& Checks);

// Reads Reader in blocks of at most BlockFrames frames into Block and calls Process(Span) for
// each, showing progress under Label. The buffers the caller hands in are reused from block to
// block, so after the first block the loop itself allocates nothing.
template <typename FProcess>
void ForEachBlock(FAudioFileReader& Reader, int32 BlockFrames, bool bShowProgress, const std::string& Label,
	AlignedFloatBuffer& Block, FProcess&& Process)
{
	FScopedCheckRecorder Checks;
	FProgress Progress(Label, Reader.GetNumFrames(), bShowProgress);
	FBlockSpan Span;
	Span.TotalFrames = Reader.GetNumFrames();
	while ((Span.NumFrames = Reader.ReadFrames(Block, BlockFrames)) > 0)
	{
		Process(static_cast<const FBlockSpan&>(Span));
		ThrowOnReportedCheck(Checks);
		Span.FirstFrame += Span.NumFrames;
		Progress.Update(Span.FirstFrame);
	}
}
