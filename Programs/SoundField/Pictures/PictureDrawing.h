// Small drawing helpers the decoder pictures share: colours, text, numbers, and where each
// speaker's marker goes when several share a direction.
#pragma once

#include "SpeakerLayouts.h"

#include <cairo.h>

#include <string>
#include <vector>

struct FColour
{
	double Red;
	double Green;
	double Blue;
};

// The colour of speaker Index, the same in every picture.
const FColour& GetSpeakerColour(int32 Index);

void SetColour(cairo_t* Cr, const FColour& Colour, double Alpha = 1.0);

// Text at (X, Y) (the baseline's start, or the centre when bCentred) in the current colour.
void DrawText(cairo_t* Cr, double X, double Y, const std::string& Text, double Size, bool bCentred = false);

// One number formatted with a printf pattern.
std::string FormatNumber(const char* Pattern, double Value);

// For each speaker, how many speakers before it share its direction (azimuth and elevation to
// a tenth of a degree): 0 for the first there, 1 for the next, ... so that pictures can set
// their markers apart.
std::vector<int32> RankSpeakersSharingADirection(const FSpeakerLayout& Layout);
