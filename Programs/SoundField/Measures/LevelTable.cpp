/*
 * Prints fixed-width level tables on stdout, turning linear RMS and peak into decibels on the way,
 * while loudness arrives already in LUFS. The header and the rows each spell out the column
 * widths, so a width changed in one must change in the other.
 */
#include "LevelTable.h"

#include "Loudness.h"

#include <cmath>
#include <cstdio>

namespace
{
	// A level in dB at its width, "-" below −99.5 dB (silence).
	void PrintDecibels(double Decibels, const char* Pattern, int Width)
	{
		// Negated so that NaN, like −∞, ends up as the dash.
		if (!(Decibels >= -99.5))
		{
			std::printf(" %*s", Width, "-");
		}
		else
		{
			std::printf(Pattern, Decibels);
		}
	}
}

void PrintLevelTable(const FSpeakerLayout& Layout, const std::vector<FLevelRow>& Rows, bool bShowLoudness)
{
	std::printf("%-15s %-9s", "input", "seconds");
	for (const FSpeakerPositionInfo& Speaker : Layout.Speakers)
	{
		std::printf(" %4s", GetChannelName(Speaker.Channel).c_str());
	}
	std::printf(" %6s", "peak");
	// Without loudness the pattern holds no conversion, and printf ignores the extra argument.
	std::printf(bShowLoudness ? " %6s\n" : "\n", "LUFS");
	for (const FLevelRow& Row : Rows)
	{
		std::printf("%-15s %-9s", Row.Label.c_str(), Row.Seconds.c_str());
		for (const double Rms : Row.Rms)
		{
			PrintDecibels(AmplitudeToDecibels(Rms), " %4.0f", 4);
		}
		PrintDecibels(AmplitudeToDecibels(Row.Peak), " %+6.1f", 6);
		if (bShowLoudness)
		{
			PrintDecibels(Row.Loudness, " %6.1f", 6);
		}
		std::printf("\n");
	}
}

std::string DescribeSeconds(int64 FirstFrame, int64 NumFrames, int32 SampleRate)
{
	char Text[48];
	// At 48000 Hz, 14400 frames from frame 14400 give "0.3-0.6".
	std::snprintf(Text, sizeof(Text), "%.1f-%.1f", static_cast<double>(FirstFrame) / SampleRate,
		static_cast<double>(FirstFrame + NumFrames) / SampleRate);
	return Text;
}
