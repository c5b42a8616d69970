// Loudspeaker layouts of other tools: AmbDec decoder presets (.ambdec) and the JSON layouts of
// the IEM and SPARTA plug-ins (.json), read; the program's layouts written as JSON.
//
// Both formats give azimuths counter-clockwise (positive to the left); they are turned into
// the program's clockwise degrees. Their speakers are known by output channel number, not by
// a mask speaker: speaker n gets id GetNumberedChannelId(n), shown as "#n", and the decoded
// file's channel n carries it. A channel number the file leaves out becomes a silent channel
// with the low-frequency id (the soundfield feeds neither), so no speaker changes channel.
#pragma once

#include "AmbisonicsInterchangeApi.h"
#include "SpeakerLayouts.h"

#include <cstddef>
#include <string>

// The id of the speaker at output channel Number (1 up), beyond every mask speaker.
AMBISONICSINTERCHANGE_API int32 GetNumberedChannelId(int32 Number);

// Parses an AmbDec preset: the add_spkr lines between "/speakers/{" and "/}", each
// "add_spkr name distance azimuth elevation [connection]", channel numbers in file order. A
// speaker named as a subwoofer (sub, subwoofer, lfe in any case, a number after it allowed:
// Sub, LFE2) is the low-frequency speaker: AmbDec has no marker for it. Each speaker's Radius
// is its distance in metres (above 0).
// Throws FInterchangeError naming SourceName and the line for anything malformed or out of range.
AMBISONICSINTERCHANGE_API FSpeakerLayout ParseAmbdecText(const std::string& Text, const std::string& SourceName);

// The deepest nesting of lists and objects a JSON layout file may have (a layout needs four),
// and the most values it may hold (one of 1024 speakers with their keys holds about 15000).
inline constexpr int MaxJsonLayoutDepth = 100;
inline constexpr std::size_t MaxJsonLayoutValues = 100000;

// Parses an IEM ("LoudspeakerLayout" / "Loudspeakers") or SPARTA ("GenericLayout" /
// "Elements") JSON layout: each entry's Azimuth, Elevation, Channel (1 up) and IsImaginary
// (imaginary speakers are skipped); an entry's Name that GetChannelName gives (FL, ...,
// ch20, as FormatJsonLayout writes) gives the speaker that id instead of its numbered one; an
// entry's Radius (metres, above 0; 1 when absent) is the speaker's.
// Throws FInterchangeError naming SourceName and the key (a name given twice included), with
// values cut short (MessageQuoting.h), also for nesting deeper than MaxJsonLayoutDepth or more
// values than MaxJsonLayoutValues.
AMBISONICSINTERCHANGE_API FSpeakerLayout ParseJsonLayoutText(const std::string& Text, const std::string& SourceName);

// The layout as IEM JSON: counter-clockwise azimuths from −180 to 180, channel numbers 1 up
// in layout order, each speaker's Radius and its Name where it has one (not for the numbered "#n"); the
// low-frequency speaker, which has no direction, is left out (its channel number stays free,
// and reads back as the low-frequency speaker).
AMBISONICSINTERCHANGE_API std::string FormatJsonLayout(const FSpeakerLayout& Layout);
