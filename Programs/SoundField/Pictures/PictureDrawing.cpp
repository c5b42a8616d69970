/*
 * Holds the palette and the text, number and direction helpers that keep speaker colours and
 * marker places consistent between pictures.
 */
#include "PictureDrawing.h"

#include <cmath>
#include <cstdio>

namespace
{
	constexpr FColour Palette[] = {{0.12, 0.47, 0.71}, {0.84, 0.15, 0.16}, {0.17, 0.63, 0.17}, {0.58, 0.40, 0.74},
		{1.00, 0.50, 0.05}, {0.55, 0.34, 0.29}, {0.89, 0.47, 0.76}, {0.50, 0.50, 0.50}, {0.74, 0.74, 0.13},
		{0.09, 0.75, 0.81}, {0.00, 0.00, 0.55}, {0.60, 0.00, 0.20}};
	constexpr int32 NumColours = static_cast<int32>(sizeof(Palette) / sizeof(Palette[0]));

	bool SameDirection(const FSpeakerPositionInfo& A, const FSpeakerPositionInfo& B)
	{
		// Wraps an azimuth into 0 to 360 and rounds to tenths, so -30 and 330 both give 3300. The
		// last modulo is for values that round up to the full circle: 359.96 gives 3600, then 0.
		const auto Tenths = [](float Degrees) { return std::lround(std::fmod(std::fmod(Degrees, 360.0f) + 360.0f, 360.0f) * 10.0f) % 3600; };
		return Tenths(A.Azimuth) == Tenths(B.Azimuth) && std::lround(A.Elevation * 10.0f) == std::lround(B.Elevation * 10.0f);
	}
}

const FColour& GetSpeakerColour(int32 Index)
{
	// Colours repeat after the palette's end; Index must not be negative.
	return Palette[Index % NumColours];
}

void SetColour(cairo_t* Cr, const FColour& Colour, double Alpha)
{
	cairo_set_source_rgba(Cr, Colour.Red, Colour.Green, Colour.Blue, Alpha);
}

void DrawText(cairo_t* Cr, double X, double Y, const std::string& Text, double Size, bool bCentred)
{
	cairo_set_font_size(Cr, Size);
	cairo_text_extents_t Extents;
	cairo_text_extents(Cr, Text.c_str(), &Extents);
	// The bearings are the offset from the text origin to its ink, so subtracting them centres the
	// visible glyphs.
	cairo_move_to(Cr, bCentred ? X - Extents.width / 2.0 - Extents.x_bearing : X,
		bCentred ? Y - Extents.height / 2.0 - Extents.y_bearing : Y);
	cairo_show_text(Cr, Text.c_str());
}

std::string FormatNumber(const char* Pattern, double Value)
{
	char Text[64];
	// Pattern must consume exactly one double; output beyond 63 characters is cut off.
	std::snprintf(Text, sizeof(Text), Pattern, Value);
	return Text;
}

std::vector<int32> RankSpeakersSharingADirection(const FSpeakerLayout& Layout)
{
	std::vector<int32> Ranks;
	for (int32 Speaker = 0; Speaker < Layout.Speakers.Num(); ++Speaker)
	{
		int32 Rank = 0;
		for (int32 Earlier = 0; Earlier < Speaker; ++Earlier)
		{
			Rank += SameDirection(Layout.Speakers[Earlier], Layout.Speakers[Speaker]) ? 1 : 0;
		}
		Ranks.push_back(Rank);
	}
	return Ranks;
}
