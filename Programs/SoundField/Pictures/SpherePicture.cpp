/*
 * Draws the sphere panel: two maps over azimuth and elevation, one for the energy vector's length
 * and one for its direction error. DrawSpherePanel has DrawMap shade the grid cells and the scale
 * bar for each map, then puts the speakers on top with DrawSpeakers. The LFE is filtered out
 * first, and marker ranks are worked out among the remaining speakers, while colours still follow
 * the places in the full layout.
 */
#include "SpherePicture.h"

#include "AmbisonicsFormat.h"
#include "PictureDrawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace
{
	constexpr double MapWidth = 500.0;
	constexpr double MapHeight = 250.0;

	// Turns directions into picture positions, with azimuth 0 at the left edge and elevation 90 at
	// the top. Azimuth 90 lies 125 right of Left, elevation 45 lies 62.5 below Upper.
	struct FMap
	{
		double Left;
		double Upper;
		double X(double Azimuth) const { return Left + MapWidth * Azimuth / 360.0; }
		double Y(double Elevation) const { return Upper + MapHeight * (90.0 - Elevation) / 180.0; }
	};

	// A map's colour scale: the shade of a value, and the values labelled on its bar.
	struct FMapScale
	{
		// Cells and tick labels both go through this function, so a label always sits at the shade
		// its value has on the map.
		double (*ShadeOf)(double Value);
		std::vector<std::pair<double, std::string>> Ticks;
	};

	double ShadeOfLength(double Length)
	{
		return Length;
	}

	// White for 0 to Colour at 1.
	void SetShade(cairo_t* Cr, const FColour& Colour, double Fraction)
	{
		const double Amount = std::clamp(Fraction, 0.0, 1.0);
		// Each channel moves from 1 towards the colour's own value: at 0.5, a red of 0.12 becomes
		// 0.56.
		cairo_set_source_rgb(Cr, 1.0 + (Colour.Red - 1.0) * Amount, 1.0 + (Colour.Green - 1.0) * Amount,
			1.0 + (Colour.Blue - 1.0) * Amount);
	}

	template <typename FValueOf>
	void DrawMap(cairo_t* Cr, const FSphereResponse& Response, const FMap& Map, const FColour& Colour, const FMapScale& Scale,
		const std::string& Label, FValueOf&& ValueOf)
	{
		const double CellWidth = MapWidth / Response.NumAzimuths;
		// One less than the number of rows, because the two pole rows count as half a cell each;
		// the grid needs at least two elevations.
		const double CellHeight = MapHeight / (Response.NumElevations - 1);
		for (int32 Elevation = 0; Elevation < Response.NumElevations; ++Elevation)
		{
			for (int32 Azimuth = 0; Azimuth < Response.NumAzimuths; ++Azimuth)
			{
				const double Value = ValueOf(Response.At(Azimuth, Elevation));
				// NaN stands for a direction with no energy vector; it gets grey, which neither
				// colour scale produces.
				if (std::isnan(Value))
				{
					cairo_set_source_rgb(Cr, 0.75, 0.75, 0.75);
				}
				else
				{
					SetShade(Cr, Colour, Scale.ShadeOf(Value));
				}
				// Each cell centred on its grid point; the poles' rows are half cells.
				const double Y = std::max(Map.Upper, Map.Y(Response.ElevationAt(Elevation)) - CellHeight / 2.0);
				const double Bottom = std::min(Map.Upper + MapHeight, Map.Y(Response.ElevationAt(Elevation)) + CellHeight / 2.0);
				// Across, the cell runs rightwards from its azimuth. The extra 0.5 makes
				// neighbours overlap, so that no pale seams show between antialiased edges.
				cairo_rectangle(Cr, Map.X(Response.AzimuthAt(Azimuth)), Y, CellWidth + 0.5, Bottom - Y + 0.5);
				cairo_fill(Cr);
			}
		}
		cairo_set_line_width(Cr, 1.0);
		cairo_set_source_rgb(Cr, 0.6, 0.6, 0.6);
		cairo_rectangle(Cr, Map.Left, Map.Upper, MapWidth, MapHeight);
		cairo_stroke(Cr);
		cairo_set_source_rgb(Cr, 0.35, 0.35, 0.35);
		for (int Tick = 0; Tick <= 8; ++Tick)
		{
			DrawText(Cr, Map.X(Tick * 45.0), Map.Upper + MapHeight + 12.0, std::to_string(Tick * 45), 10.0, true);
		}
		for (int Tick = -2; Tick <= 2; ++Tick)
		{
			DrawText(Cr, Map.Left - 26.0, Map.Y(Tick * 45.0) + 4.0, std::to_string(Tick * 45), 10.0);
		}
		cairo_set_source_rgb(Cr, 0.1, 0.1, 0.1);
		DrawText(Cr, Map.Left, Map.Upper - 8.0, Label, 12.0);
		// A bar from white to the map's colour, its ticks where their shades lie on it.
		constexpr double BarLeft = MapWidth - 190.0;
		constexpr double BarWidth = 150.0;
		for (int Step = 0; Step < 50; ++Step)
		{
			// Dividing by 49 makes the last of the 50 steps reach the full colour; steps 3 apart
			// fill the bar's width of 150.
			SetShade(Cr, Colour, Step / 49.0);
			cairo_rectangle(Cr, Map.Left + BarLeft + 3.0 * Step, Map.Upper - 22.0, 3.5, 8.0);
			cairo_fill(Cr);
		}
		cairo_set_source_rgb(Cr, 0.35, 0.35, 0.35);
		for (const auto& [Value, Text] : Scale.Ticks)
		{
			const double X = Map.Left + BarLeft + BarWidth * std::clamp(Scale.ShadeOf(Value), 0.0, 1.0);
			cairo_move_to(Cr, X, Map.Upper - 14.0);
			cairo_line_to(Cr, X, Map.Upper - 11.0);
			cairo_stroke(Cr);
			DrawText(Cr, X, Map.Upper - 5.0, Text, 8.0, true);
		}
	}

	// The speakers the maps mark, in the colours of their layout places; Ranks as
	// RankSpeakersSharingADirection gives them among these alone.
	void DrawSpeakers(cairo_t* Cr, const FSpeakerLayout& Layout, const std::vector<int32>& Mapped,
		const std::vector<int32>& Ranks, const FMap& Map)
	{
		// Ranks runs parallel to Mapped, so it is read with Index, while position and colour need
		// the speaker's place in the full layout.
		for (std::size_t Index = 0; Index < Mapped.size(); ++Index)
		{
			const int32 Speaker = Mapped[Index];
			const FSpeakerPositionInfo& Position = Layout.Speakers[Speaker];
			// The double modulo brings negative azimuths onto the map: -30 becomes 330.
			const double Azimuth = std::fmod(std::fmod(static_cast<double>(Position.Azimuth), 360.0) + 360.0, 360.0);
			const double PlaceX = Map.X(Azimuth);
			const double PlaceY = Map.Y(Position.Elevation);
			// Those sharing a direction sit side by side below it, joined to it.
			const double X = PlaceX + 11.0 * Ranks[Index];
			// Rank 1 is drawn 11 right and 11 down, rank 2 is 22 right and still 11 down.
			const double Y = PlaceY + (Ranks[Index] > 0 ? 11.0 : 0.0);
			if (Ranks[Index] > 0)
			{
				cairo_new_path(Cr);
				cairo_set_source_rgb(Cr, 0.2, 0.2, 0.2);
				cairo_set_line_width(Cr, 1.0);
				cairo_move_to(Cr, PlaceX, PlaceY);
				cairo_line_to(Cr, X, Y);
				cairo_stroke(Cr);
			}
			// Drawing text leaves a current point behind, and cairo_arc would connect it to the
			// circle with a line; the new path drops it.
			cairo_new_path(Cr);
			cairo_arc(Cr, X, Y, 5.0, 0.0, 2.0 * std::numbers::pi);
			SetColour(Cr, GetSpeakerColour(Speaker));
			// Keeps the circle in the path so that the stroke below can outline it.
			cairo_fill_preserve(Cr);
			cairo_set_source_rgb(Cr, 0.1, 0.1, 0.1);
			cairo_set_line_width(Cr, 1.0);
			cairo_stroke(Cr);
		}
	}
}

double ShadeOfDirectionError(double Degrees)
{
	// Logarithmic, so small errors are easier to tell apart: 2.5, 7.5 and 17.5 degrees give log2
	// of 2, 4 and 8, which are equal steps in shade. FullShadeDegrees and anything above it give
	// 1.
	return std::clamp(std::log2(1.0 + Degrees / 2.5) / std::log2(1.0 + FullShadeDegrees / 2.5), 0.0, 1.0);
}

std::vector<int32> GetMappedSpeakers(const FSpeakerLayout& Layout)
{
	std::vector<int32> Mapped;
	for (int32 Speaker = 0; Speaker < Layout.Speakers.Num(); ++Speaker)
	{
		if (Layout.Speakers[Speaker].Channel != SoundFieldRendering::LowFrequencyChannelId)
		{
			Mapped.push_back(Speaker);
		}
	}
	return Mapped;
}

void DrawSpherePanel(cairo_t* Cr, const FSphereResponse& Response, const FSpeakerLayout& Layout, double Top)
{
	const FMap LengthMap{60.0, Top + 60.0};
	const FMap ErrorMap{650.0, Top + 60.0};
	DrawMap(Cr, Response, LengthMap, FColour{0.12, 0.47, 0.71}, FMapScale{&ShadeOfLength, {{0.0, "0"}, {0.5, "0.5"}, {1.0, "1"}}},
		"energy vector length over the sphere", [](const FEnergyVector& Energy) { return Energy.Length; });
	DrawMap(Cr, Response, ErrorMap, FColour{0.84, 0.15, 0.16},
		FMapScale{&ShadeOfDirectionError, {{0.0, "0"}, {5.0, "5"}, {10.0, "10"}, {20.0, "20"}, {FullShadeDegrees, "45+"}}},
		"energy vector direction error (degrees)", [](const FEnergyVector& Energy) { return Energy.DirectionError; });
	const std::vector<int32> Mapped = GetMappedSpeakers(Layout);
	// Used for ranking only. Leaving the LFE out keeps it from pushing aside the marker of a
	// speaker that shares its nominal direction.
	FSpeakerLayout MappedLayout{Layout.Name, {}};
	for (const int32 Speaker : Mapped)
	{
		MappedLayout.Speakers.Add(Layout.Speakers[Speaker]);
	}
	const std::vector<int32> Ranks = RankSpeakersSharingADirection(MappedLayout);
	// Drawn after both maps, whose cells would otherwise cover the dots.
	DrawSpeakers(Cr, Layout, Mapped, Ranks, LengthMap);
	DrawSpeakers(Cr, Layout, Mapped, Ranks, ErrorMap);
	cairo_set_source_rgb(Cr, 0.35, 0.35, 0.35);
	DrawText(Cr, 60.0, Top + 60.0 + MapHeight + 34.0,
		"source azimuth (degrees clockwise) across, elevation (degrees) up; dots: the speakers, in the colours above "
		"(the LFE, which has no direction, left out); grey: silence",
		11.0);
}
