// What play tells its user: a status line while it plays, the same as a summary at the end, and
// as JSON for --stats.
#pragma once

#include "PeriodShareHistogram.h"
#include "LiveRenderer.h"
#include "OscOrientation.h"
#include "Orientation.h"

#include <optional>
#include <string>

struct FPlayReport
{
	std::string Input;
	std::string Output; // the layout's name, or "binaural"
	int32 SampleRate = 0;
	int32 PeriodFrames = 0;
	int64 InputFrames = 0; // the file's length, 0 when unknown
	double Seconds = 0.0; // since playback started
	int64 Xruns = 0;
	FLiveCounts Counts;
	FPeriodShareSummary Load;
	FPeriodShareSummary TurnWaits; // each accepted orientation's wait, from its datagram to its period
	FOscCounts Osc;
	bool bOsc = false; // whether OSC was listened to
	std::optional<FOrientation> LastOrientation; // the last one accepted over OSC, as yaw, pitch, roll
};

// One line: position, xruns, underruns, the callback's load as % of the period (median, 99th
// percentile, maximum) and the last orientation.
std::string FormatStatusLine(const FPlayReport& Report);

// A few lines: the status and every count, the 99.9th percentile of the load among them.
std::string FormatSummary(const FPlayReport& Report);

// The summary as a JSON object.
std::string FormatStatsJson(const FPlayReport& Report);
