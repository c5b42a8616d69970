/*
 * Reads one input, holds the messages about it until the output is open, and ends the pass by
 * checking the input and committing the output. A command reads its input format first, then calls
 * OpenOutput, writes its blocks and calls Finish, which dereferences Output and so needs
 * OpenOutput before it. Note and Warn both go through Say, which queues text in Lines; a pass that
 * throws before the output opens prints none of it. Run is kept by reference, so the caller's
 * options must outlive the pass.
 */
#include "FilePass.h"

#include "MessageQuoting.h"
#include "NamedLayouts.h"
#include "ProgramError.h"

#include <cstdio>

namespace
{
	std::string Quoted(const std::string& Path)
	{
		return QuoteName(Path);
	}

	std::string CountOf(int32 Count, const std::string& Noun)
	{
		return std::to_string(Count) + " " + Noun + (Count == 1 ? "" : "s");
	}
}

FFilePass::FFilePass(const std::string& InputPath, const FRunOptions& InRun, const FLevelPass& InLevel)
	: Run(InRun), Level(InLevel), Reader(InputPath)
{
}

FAmbisonicsInputFormat FFilePass::ReadAmbisonicsInput(std::optional<EAmbisonicConvention> Stated)
{
	const FAmbisonicsInputFormat Format = DetectAmbisonicsInput(Reader, Stated);
	Note(Format.Note);
	Warn(Format.Warning);
	return Format;
}

FSpeakerLayout FFilePass::ReadSpeakerInput(const std::string& LayoutOption)
{
	CheckNotAmbisonics(Reader);
	const int32 NumChannels = Reader.GetNumChannels();
	if (!LayoutOption.empty())
	{
		FSpeakerLayout Layout = ResolveLayout(LayoutOption);
		// Channels are matched to speakers by count alone here: a 6-speaker layout on a 2-channel
		// file is refused.
		if (Layout.Speakers.Num() != NumChannels)
		{
			throw FProgramError("layout '" + Layout.Name + "' has " + CountOf(Layout.Speakers.Num(), "speaker") + " but "
				+ Quoted(Reader.GetPath()) + " has " + CountOf(NumChannels, "channel"));
		}
		return Layout;
	}
	const std::vector<int32> ChannelIds = Reader.GetChannelIds();
	if (!ChannelIds.empty())
	{
		return MakeLayoutFromChannelIds(ChannelIds, "the channel mask of " + Quoted(Reader.GetPath()));
	}
	if (std::optional<FSpeakerLayout> Default = FindDefaultLayout(NumChannels))
	{
		return *Default;
	}
	throw FProgramError(Quoted(Reader.GetPath()) + " has " + CountOf(NumChannels, "channel")
		+ " and no channel mask, and no default layout has that many: name one with --layout");
}

void FFilePass::RequireLength(bool bNeedsLength, const std::string& Options)
{
	if (bNeedsLength && !Reader.IsLengthKnown())
	{
		throw FProgramError(Quoted(Reader.GetPath()) + " is a stream that does not say how long it is, so " + Options
			+ " cannot be spread across it: save it to a file first, or leave them out");
	}
}

void FFilePass::OpenOutput(const std::string& Path, FAudioOutputFormat Format, bool bLoudness)
{
	// -1 stands for an unknown length, as with a stream.
	Format.NumFrames = Reader.IsLengthKnown() ? Reader.GetNumFrames() : -1;
	Output.emplace(Path, Format, Level, bLoudness);
	// Messages queued while the input was examined come out here, after the output was constructed
	// without throwing.
	std::fputs(Lines.c_str(), stderr);
	Lines.clear();
}

void FFilePass::Note(const std::string& Text)
{
	Say(Text.empty() || Run.bQuiet ? std::string() : "soundfield: " + Text + "\n");
}

void FFilePass::Warn(const std::string& Text)
{
	Say(Text.empty() ? std::string() : "soundfield: warning: " + Text + "\n");
}

void FFilePass::Say(const std::string& Line)
{
	// The measuring pass queues nothing, so with --normalize a message is not printed twice.
	if (IsWriting())
	{
		Lines += Line;
	}
	if (Output)
	{
		std::fputs(Lines.c_str(), stderr);
		Lines.clear();
	}
}

double FFilePass::Finish()
{
	// The measuring pass skips this check, so a short input is reported once, by the writing pass.
	if (IsWriting())
	{
		Reader.CheckCompleteAndWarn(Run.bAllowShortInput);
	}
	Output->Commit();
	return Output->GetPeak();
}
