// The run skeleton every command that reads and writes audio shares: one pass over the input
// (two with --normalize), the input read as the file says of itself, the output written at the
// pass's gain through the safe output path, the input's end checked.
#pragma once

#include "AmbisonicsFiles.h"
#include "AudioFile.h"
#include "BlockLoop.h"
#include "Commands.h"
#include "OutputLevels.h"
#include "SpeakerLayouts.h"

#include <optional>
#include <string>

// One pass of a file command over its input.
class FFilePass
{
public:
	FFilePass(const std::string& InputPath, const FRunOptions& InRun, const FLevelPass& InLevel);

	FAudioFileReader& GetReader() { return Reader; }
	// The writing pass (not --normalize's measuring one): notes, warnings and tables belong to it.
	bool IsWriting() const { return !Level.bMeasuring; }

	// Ambisonics as the file says of itself (an ambiX CAF, an .amb B-format flag), else Stated,
	// else ambix; the note and warning on how it was taken go to stderr.
	FAmbisonicsInputFormat ReadAmbisonicsInput(std::optional<EAmbisonicConvention> Stated);
	// The speakers of a speaker input: the layout named by LayoutOption, else the file's channel
	// mask, else the default layout for its channel count.
	FSpeakerLayout ReadSpeakerInput(const std::string& LayoutOption);
	// A turn or a sweep is spread across the whole input: refuses a stream of unknown length.
	void RequireLength(bool bNeedsLength, const std::string& Options);

	// Opens the output (its frames are the input's; unknown for a stream); with bLoudness the
	// writing pass measures its integrated loudness.
	void OpenOutput(const std::string& Path, FAudioOutputFormat Format, bool bLoudness = false);
	FLeveledOutput& GetOutput() { return *Output; }

	// A note on how the input was taken (left out with --quiet) and a warning (always), on
	// stderr, in the writing pass only, once the output is open.
	void Note(const std::string& Text);
	void Warn(const std::string& Text);

	// Reads the input in blocks into Block and calls Process(Span) for each, with progress in
	// the writing pass.
	template <typename FProcess>
	void ForEachBlock(const std::string& Label, AlignedFloatBuffer& Block, FProcess&& Process)
	{
		::ForEachBlock(Reader, Run.BlockFrames, !Run.bQuiet && IsWriting(), Label, Block, Process);
	}

	// Checks, in the writing pass, that the input was not cut short; commits the output; the
	// output's peak before the pass's gain.
	double Finish();

private:
	void Say(const std::string& Line);

	const FRunOptions& Run;
	FLevelPass Level;
	FAudioFileReader Reader;
	std::optional<FLeveledOutput> Output;
	std::string Lines; // notes and warnings waiting for the output to open
};

// Runs CommandPass(FFilePass&) once, or twice with --normalize (the first pass measuring the
// peak); it returns what its pass's Finish gave.
template <typename FCommandPass>
void RunFilePasses(const std::string& InputPath, const FRunOptions& Run, FCommandPass&& CommandPass)
{
	RunWithLevels(Run.Levels, InputPath, [&](const FLevelPass& Level) {
		FFilePass Pass(InputPath, Run, Level);
		return CommandPass(Pass);
	});
}
