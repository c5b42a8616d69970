/*
 * Draws a percentage bar on stderr by returning the cursor to the start of the line and
 * overwriting it; the destructor erases the bar if one was drawn.
 */
#include "Progress.h"

#include <cstdio>
#include <unistd.h>

FProgress::FProgress(std::string InLabel, int64 InTotalFrames, bool bInEnabled)
	: Label(std::move(InLabel)), TotalFrames(InTotalFrames), bEnabled(bInEnabled && InTotalFrames > 0 && IsTerminal())
{
}

FProgress::~FProgress()
{
	if (bEnabled && LastPercent >= 0)
	{
		std::fputs("\r\033[K", stderr);
	}
}

void FProgress::Update(int64 FramesDone)
{
	if (!bEnabled)
	{
		return;
	}
	// The first branch caps the bar at 100 when more frames arrive than announced; otherwise 250
	// of 1000 frames gives 25, rounded down.
	const int Percent = static_cast<int>(FramesDone >= TotalFrames ? 100 : FramesDone * 100 / TotalFrames);
	if (Percent == LastPercent)
	{
		return;
	}
	LastPercent = Percent;
	constexpr int Width = 30;
	char Bar[Width + 1];
	const int Filled = Percent * Width / 100;
	for (int Index = 0; Index < Width; ++Index)
	{
		Bar[Index] = Index < Filled ? '#' : ' ';
	}
	Bar[Width] = '\0';
	std::fprintf(stderr, "\r%s [%s] %3d%%", Label.c_str(), Bar, Percent);
	std::fflush(stderr);
}

bool FProgress::IsTerminal()
{
	return isatty(STDERR_FILENO) == 1;
}
