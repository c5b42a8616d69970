// The quality plot: spectral error per third-octave band, one line per renderer and order.
#include "BinauralCommands.h"

#include "DecoderPicture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace
{
	// The plot area spans x 70 to 650 and y 70 to 500; the wide right margin holds the legend.
	constexpr double Width = 900;
	constexpr double Height = 560;
	constexpr double Left = 70;
	constexpr double Right = 250;
	constexpr double Top = 70;
	constexpr double Bottom = 60;
	constexpr double LowestHz = 100;
	constexpr double HighestHz = 16000;

	// Band 10 is centred on 1000 Hz and three bands make an octave, so band 13 is at 2000 Hz. Band
	// 0 is at about 99.2 Hz, which X places about one unit left of the axis.
	double BandCentre(int32 Band)
	{
		return 1000.0 * std::pow(2.0, (Band - 10) / 3.0);
	}

	// Logarithmic axis, so Hz must be above zero: 1000 Hz gives 70 + 580 · ln 10 / ln 160, about
	// 333.
	double X(double Hz)
	{
		return Left + (Width - Left - Right) * std::log(Hz / LowestHz) / std::log(HighestHz / LowestHz);
	}

	void Text(cairo_t* Cr, double XPos, double YPos, const std::string& Line, double Size)
	{
		cairo_set_font_size(Cr, Size);
		cairo_move_to(Cr, XPos, YPos);
		cairo_show_text(Cr, Line.c_str());
	}

	// One colour per order, solid for magnitude least squares, dashed for least squares,
	// dotted for the peer.
	void SetStyle(cairo_t* Cr, const FBinauralQualityRow& Row)
	{
		// Orders 1 and 3 have their own shades; every other order shares the last one.
		const double Shade = Row.Order == 1 ? 0.0 : Row.Order == 3 ? 0.5 : 1.0;
		cairo_set_source_rgb(Cr, 0.85 * (1.0 - Shade), 0.25 + 0.35 * Shade, 0.2 + 0.7 * Shade);
		cairo_set_line_width(Cr, 2.0);
		// This test must come first: a name with "magnitude least squares" in it would also match
		// the "least squares" test below and be dashed.
		if (Row.Renderer.find("magnitude") != std::string::npos)
		{
			cairo_set_dash(Cr, nullptr, 0, 0);
		}
		else if (Row.Renderer.find("least squares") != std::string::npos)
		{
			const double Dash[] = {8, 5};
			cairo_set_dash(Cr, Dash, 2, 0);
		}
		else
		{
			const double Dots[] = {2, 4};
			cairo_set_dash(Cr, Dots, 2, 0);
		}
	}
}

void DrawBinauralQualityPlot(const std::vector<FBinauralQualityRow>& Rows, const std::string& Title, const std::string& Path)
{
	// Starting at 1 keeps TopDb at 2 or more, so Y never divides by zero, even without rows.
	double Largest = 1.0;
	for (const FBinauralQualityRow& Row : Rows)
	{
		Largest = std::max(Largest, *std::max_element(Row.Errors.SpectrumPerBandDb.begin(), Row.Errors.SpectrumPerBandDb.end()));
	}
	// Rounded up to an even number so that the 2 dB grid ends exactly on the top edge: 4.3 gives
	// 6.
	const double TopDb = std::ceil(Largest / 2.0) * 2.0;
	// Cairo's y grows downwards, so 0 dB maps to 500 and TopDb to 70.
	auto Y = [&](double Db) { return Height - Bottom - (Height - Top - Bottom) * Db / TopDb; };

	WritePicture(Path, Width, Height, [&](cairo_t* Cr) {
		cairo_set_source_rgb(Cr, 1, 1, 1);
		cairo_paint(Cr);
		cairo_select_font_face(Cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
		cairo_set_source_rgb(Cr, 0, 0, 0);
		Text(Cr, Left, 30, Title, 16);

		cairo_set_line_width(Cr, 1.0);
		for (const double Hz : {100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 16000.0})
		{
			cairo_set_source_rgb(Cr, 0.85, 0.85, 0.85);
			cairo_move_to(Cr, X(Hz), Top);
			cairo_line_to(Cr, X(Hz), Height - Bottom);
			cairo_stroke(Cr);
			cairo_set_source_rgb(Cr, 0, 0, 0);
			Text(Cr, X(Hz) - 12, Height - Bottom + 18, Hz >= 1000 ? std::to_string(static_cast<int>(Hz / 1000)) + "k" : std::to_string(static_cast<int>(Hz)), 12);
		}
		for (double Db = 0; Db <= TopDb; Db += 2)
		{
			cairo_set_source_rgb(Cr, 0.85, 0.85, 0.85);
			cairo_move_to(Cr, Left, Y(Db));
			cairo_line_to(Cr, Width - Right, Y(Db));
			cairo_stroke(Cr);
			cairo_set_source_rgb(Cr, 0, 0, 0);
			Text(Cr, Left - 30, Y(Db) + 4, std::to_string(static_cast<int>(Db)), 12);
		}
		Text(Cr, Left + 150, Height - 15, "third-octave band (Hz)", 13);
		Text(Cr, 10, Top - 14, "mean |error| (dB)", 13);

		double LegendY = Top + 10;
		for (const FBinauralQualityRow& Row : Rows)
		{
			SetStyle(Cr, Row);
			for (int32 Band = 0; Band < NumThirdOctaveBands; ++Band)
			{
				const double PointX = X(BandCentre(Band));
				const double PointY = Y(Row.Errors.SpectrumPerBandDb[Band]);
				Band == 0 ? cairo_move_to(Cr, PointX, PointY) : cairo_line_to(Cr, PointX, PointY);
			}
			// Stroking clears the path but keeps the style, so the legend sample below gets the
			// same colour and dashes as its curve.
			cairo_stroke(Cr);
			cairo_move_to(Cr, Width - Right + 15, LegendY);
			cairo_line_to(Cr, Width - Right + 45, LegendY);
			cairo_stroke(Cr);
			cairo_set_source_rgb(Cr, 0, 0, 0);
			std::string Name = Row.Renderer;
			// The prefix is 13 characters long; dropping it shortens the legend entry.
			if (Name.rfind("this module, ", 0) == 0)
			{
				Name = Name.substr(13);
			}
			Text(Cr, Width - Right + 52, LegendY + 4, Name + ", order " + std::to_string(Row.Order), 11);
			LegendY += 20;
		}
	});
}
