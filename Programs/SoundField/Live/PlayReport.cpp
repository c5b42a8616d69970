/*
 * Formats one FPlayReport as a terminal line, a text of several lines or a JSON object, without
 * changing it and without state between calls. Position and Orientation build the fragments that
 * the line and the text share, so both word them alike; the JSON takes its values straight from
 * the report, unrounded. Turn waits are held in hundredths of a period, so the text and the JSON
 * both divide them by 100.
 */
#include "PlayReport.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace
{
	// Cuts the result at 255 characters, which is why the input and output names are joined as
	// strings and only numbers come through here. The values pass as C varargs, so each must match
	// its specifier exactly; hence the casts to long long for %lld.
	std::string Format(const char* Pattern, auto... Values)
	{
		char Text[256];
		std::snprintf(Text, sizeof(Text), Pattern, Values...);
		return Text;
	}

	// A report with no sample rate yet gives 0 instead of dividing by zero.
	double PlayedSeconds(const FPlayReport& Report)
	{
		return Report.SampleRate > 0 ? static_cast<double>(Report.Counts.FramesPlayed) / Report.SampleRate : 0.0;
	}

	// 120000 frames played of 480000 at 48000 Hz give "2.5 s of 10.0 s"; with an unknown length it
	// is just "2.5 s".
	std::string Position(const FPlayReport& Report)
	{
		const std::string Played = Format("%.1f s", PlayedSeconds(Report));
		return Report.InputFrames > 0 && Report.SampleRate > 0
			? Played + Format(" of %.1f s", static_cast<double>(Report.InputFrames) / Report.SampleRate)
			: Played;
	}

	std::string Orientation(const FPlayReport& Report)
	{
		if (!Report.bOsc)
		{
			return "no OSC";
		}
		if (!Report.LastOrientation)
		{
			return "no orientation yet";
		}
		return Format("yaw %.1f pitch %.1f roll %.1f", Report.LastOrientation->Yaw, Report.LastOrientation->Pitch,
			Report.LastOrientation->Roll);
	}
}

std::string FormatStatusLine(const FPlayReport& Report)
{
	return Position(Report) + Format("  xruns %lld  underruns %lld  load %.1f/%.1f/%.1f %%  ", static_cast<long long>(Report.Xruns),
			   static_cast<long long>(Report.Counts.Underruns), Report.Load.Median, Report.Load.Percentile99,
			   Report.Load.Maximum)
		+ Orientation(Report);
}

std::string FormatSummary(const FPlayReport& Report)
{
	std::string Text = "played " + Report.Input + " to " + Report.Output + ": " + Position(Report)
		+ Format(" in %.1f s at %d Hz, %d-frame periods\n", Report.Seconds, Report.SampleRate, Report.PeriodFrames);
	Text += Format("xruns %lld, underruns %lld (%lld frames of silence), periods too long to serve %lld\n",
		static_cast<long long>(Report.Xruns), static_cast<long long>(Report.Counts.Underruns),
		static_cast<long long>(Report.Counts.UnderrunFrames), static_cast<long long>(Report.Counts.UnservedPeriods));
	Text += Format("callback load, %% of the period, over %lld callbacks: median %.2f, 99th percentile %.2f, "
				   "99.9th %.2f, maximum %.2f\n",
		static_cast<long long>(Report.Load.NumRecorded), Report.Load.Median, Report.Load.Percentile99,
		Report.Load.Percentile999, Report.Load.Maximum);
	if (Report.bOsc)
	{
		Text += Format("OSC messages: %lld taken, %lld malformed, %lld out of range; ", static_cast<long long>(Report.Osc.Accepted),
					static_cast<long long>(Report.Osc.Malformed), static_cast<long long>(Report.Osc.OutOfRange))
			+ Orientation(Report) + "\n";
		// The text leaves this line out when no turn was recorded, while the JSON still writes its
		// entry with "turns" at 0.
		if (Report.TurnWaits.NumRecorded > 0)
		{
			// A median of 150 is printed as 1.50 periods.
			Text += Format("head turns heard %lld times, after (in periods from the message): median %.2f, "
						   "99.9th percentile %.2f, maximum %.2f\n",
				static_cast<long long>(Report.TurnWaits.NumRecorded), Report.TurnWaits.Median / 100.0,
				Report.TurnWaits.Percentile999 / 100.0, Report.TurnWaits.Maximum / 100.0);
		}
	}
	return Text;
}

std::string FormatStatsJson(const FPlayReport& Report)
{
	// ordered_json keeps the keys in the order they are assigned; the plain json type would sort
	// them.
	nlohmann::ordered_json Stats;
	Stats["input"] = Report.Input;
	Stats["output"] = Report.Output;
	Stats["sampleRate"] = Report.SampleRate;
	Stats["periodFrames"] = Report.PeriodFrames;
	Stats["seconds"] = Report.Seconds;
	Stats["framesPlayed"] = Report.Counts.FramesPlayed;
	Stats["xruns"] = Report.Xruns;
	Stats["underruns"] = Report.Counts.Underruns;
	Stats["underrunFrames"] = Report.Counts.UnderrunFrames;
	Stats["unservedPeriods"] = Report.Counts.UnservedPeriods;
	// A braced list whose items are all pairs starting with a string becomes a JSON object, not an
	// array.
	Stats["load"] = {{"callbacks", Report.Load.NumRecorded}, {"median", Report.Load.Median},
		{"p99", Report.Load.Percentile99}, {"p999", Report.Load.Percentile999}, {"max", Report.Load.Maximum}};
	if (Report.bOsc)
	{
		Stats["osc"] = {{"accepted", Report.Osc.Accepted}, {"malformed", Report.Osc.Malformed},
			{"outOfRange", Report.Osc.OutOfRange},
			{"turnWaitPeriods", {{"turns", Report.TurnWaits.NumRecorded}, {"median", Report.TurnWaits.Median / 100.0},
				{"p999", Report.TurnWaits.Percentile999 / 100.0}, {"max", Report.TurnWaits.Maximum / 100.0}}}};
	}
	if (Report.LastOrientation)
	{
		Stats["orientation"] = {{"yaw", Report.LastOrientation->Yaw}, {"pitch", Report.LastOrientation->Pitch},
			{"roll", Report.LastOrientation->Roll}};
	}
	return Stats.dump(2) + "\n";
}
