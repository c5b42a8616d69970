/*
 * Turns a failed check into a report for the calling thread's innermost recorder or, without one,
 * a line on stderr. Recorders form a per-thread stack linked through Outer: the constructor pushes
 * and the destructor pops, so they must be destroyed in reverse order of creation.
 */
#include "Assertions/AssertionMacros.h"
#include "Assertions/CheckRecorder.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
	thread_local FScopedCheckRecorder* InnermostRecorder = nullptr;

	// The project compiles with __FILE__ relative to the source tree; a file compiled elsewhere
	// (an installed header used by an outside project) is cut down to its path from "Runtime/".
	const char* SourceRelativePath(const char* File)
	{
		if (File == nullptr)
		{
			return "";
		}
		const char* Relative = File;
		// The last "Runtime/" that starts a path component wins: "/x/Runtime/y/Runtime/Core/A.h"
		// gives "Runtime/Core/A.h", while "/x/MyRuntime/A.h" stays whole.
		for (const char* Found = std::strstr(File, "Runtime/"); Found != nullptr; Found = std::strstr(Found + 1, "Runtime/"))
		{
			if (Found == File || Found[-1] == '/')
			{
				Relative = Found;
			}
		}
		return Relative;
	}
}

bool FDebug::CheckVerifyFailedImpl(const char* Expr, const char* File, int Line, void* /*ProgramCounter*/,
	const char* Format, ...)
{
	// Stays an empty string when Format is null; longer messages are cut to 511 bytes and the
	// terminator.
	char Message[512] = {};
	if (Format != nullptr)
	{
		va_list Args;
		va_start(Args, Format);
		std::vsnprintf(Message, sizeof(Message), Format, Args);
		va_end(Args);
	}
	const char* RelativeFile = SourceRelativePath(File);

	if (FScopedCheckRecorder* Recorder = InnermostRecorder)
	{
		Recorder->Reports.push_back(FCheckReport{Expr != nullptr ? Expr : "", RelativeFile, Line, Message});
	}
	else
	{
		std::fprintf(stderr, "%s:%d: check failed: %s%s%s\n", RelativeFile, Line, Expr != nullptr ? Expr : "",
			Message[0] != '\0' ? " — " : "", Message);
	}
	// False makes VY_CHECK_IMPL skip its trap and evaluate to false.
	return false;
}

FScopedCheckRecorder::FScopedCheckRecorder() : Outer(InnermostRecorder)
{
	InnermostRecorder = this;
}

FScopedCheckRecorder::~FScopedCheckRecorder()
{
	InnermostRecorder = Outer;
}

int FScopedCheckRecorder::Count(const std::string& Expression) const
{
	int Matches = 0;
	for (const FCheckReport& Report : Reports)
	{
		Matches += Report.Expression == Expression ? 1 : 0;
	}
	return Matches;
}
