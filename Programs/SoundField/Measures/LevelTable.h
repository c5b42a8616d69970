// The level tables the demo and decode print: per speaker the RMS level, then the peak and the
// integrated loudness, one row per stretch of time.
#pragma once

#include "SpeakerLayouts.h"

#include <string>
#include <vector>

struct FLevelRow
{
	std::string Label; // what the row measures, e.g. "bed FL" or "whole file"
	std::string Seconds; // e.g. "0.0-0.3"
	std::vector<double> Rms; // linear, per speaker
	double Peak = 0.0; // linear, over every speaker
	double Loudness = 0.0; // LUFS, −∞ where it cannot be measured
};

// Prints to stdout: a header of speaker names, then each row's RMS dBFS per speaker, its peak
// dBFS and, with bShowLoudness, its integrated loudness in LUFS ("-" for silence or too short
// to gate).
void PrintLevelTable(const FSpeakerLayout& Layout, const std::vector<FLevelRow>& Rows, bool bShowLoudness);

// "0.3-0.6": a span of frames in seconds at one decimal.
std::string DescribeSeconds(int64 FirstFrame, int64 NumFrames, int32 SampleRate);
