// A progress bar on stderr for long renders.
#pragma once

#include "CoreTypes.h"

#include <string>

// Draws "label [#####     ]  42%" on one terminal line, redrawn only when the percentage
// changes. Does nothing when disabled, when stderr is not a terminal, or for an unknown total.
// Formatting and writing happen only on a change of percentage: no allocation per update.
class FProgress
{
public:
	FProgress(std::string InLabel, int64 InTotalFrames, bool bInEnabled);
	~FProgress();
	FProgress(const FProgress&) = delete;
	FProgress& operator=(const FProgress&) = delete;

	void Update(int64 FramesDone);

	// Whether a bar is shown when enabled: stderr is a terminal.
	static bool IsTerminal();

private:
	std::string Label;
	int64 TotalFrames;
	bool bEnabled;
	int LastPercent = -1;
};
