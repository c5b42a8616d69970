/*
 * Draws a decoder's response with cairo and saves it as PNG or SVG. DrawDecoderPicture works out
 * the page height and hands DrawPicture as a callback to WritePicture, which owns the surface and
 * commits the temporary file only when cairo reports no error. DrawPicture paints the page, then
 * the polar plot on the left, two charts on the right and, if there is a sphere response, its
 * panel below. Speakers are matched by index throughout, so the gains and the layout must list
 * them in the same order.
 */
#include "DecoderPicture.h"

#include "PictureDrawing.h"
#include "ProgramError.h"
#include "SafeOutput.h"
#include "SpherePicture.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace
{
	constexpr double Width = 1200.0;
	constexpr double Height = 660.0; // without the sphere panel

	bool EndsWith(const std::string& Text, const std::string& Ending)
	{
		// The size test comes first because the unsigned subtraction would wrap for a Text shorter
		// than Ending. The comparison is case-sensitive.
		return Text.size() >= Ending.size() && Text.compare(Text.size() - Ending.size(), Ending.size(), Ending) == 0;
	}

	// The smallest of 1, 2 and 5 times a power of ten that is at least Value.
	double NiceCeiling(double Value)
	{
		// Written as a negation so that NaN also ends here, along with zero and negative values.
		// The result is always usable as a divisor for these.
		if (!(Value > 0.0))
		{
			return 1.0;
		}
		const double Power = std::pow(10.0, std::floor(std::log10(Value)));
		for (const double Step : {1.0, 2.0, 5.0, 10.0})
		{
			// The small tolerance keeps a value that rounding has pushed just above a step on that
			// step. For 0.7, Power is 0.1 and the steps 0.1, 0.2 and 0.5 are too small, so the
			// result is 1.
			if (Step * Power >= Value * (1.0 - 1e-9))
			{
				return Step * Power;
			}
		}
		return 10.0 * Power;
	}

	// A point of the polar plot: azimuth clockwise from the top.
	void PolarPoint(double CentreX, double CentreY, double Radius, double AzimuthDegrees, double& OutX, double& OutY)
	{
		const double Azimuth = AzimuthDegrees * std::numbers::pi / 180.0;
		// The sine goes to x and the cosine is subtracted from y, because y grows downwards: 0
		// degrees lands straight above the centre, 90 degrees to its right.
		OutX = CentreX + Radius * std::sin(Azimuth);
		OutY = CentreY - Radius * std::cos(Azimuth);
	}

	// Where the polar plot sits and the gain its outer ring stands for.
	struct FPolarFrame
	{
		double CentreX = 300.0;
		double CentreY = 335.0;
		double Radius = 230.0;
		// A starting value only: DrawPolarPlot replaces it with PolarScale's result before
		// drawing.
		double Scale = 1.0;

		// The point at Distance from the centre (in ring radii) towards AzimuthDegrees.
		void Point(double Distance, double AzimuthDegrees, double& OutX, double& OutY) const
		{
			// Distance passes through unscaled, in picture units: callers multiply by Radius
			// themselves, and a Distance equal to Radius lands on the outer ring.
			PolarPoint(CentreX, CentreY, Distance, AzimuthDegrees, OutX, OutY);
		}
	};

	// The outer ring's gain: the largest magnitude any speaker reaches, rounded up to 1, 2 or 5
	// times a power of ten.
	double PolarScale(const FDecoderResponse& Response)
	{
		double MaxGain = 0.0;
		for (const std::vector<float>& Gains : Response.SpeakerGains)
		{
			for (const float Gain : Gains)
			{
				// Magnitudes are compared, so a strongly inverted speaker widens the scale too and
				// its dashed curve stays inside the rings.
				MaxGain = std::max(MaxGain, static_cast<double>(std::fabs(Gain)));
			}
		}
		return NiceCeiling(MaxGain);
	}

	// Four rings and twelve spokes, the azimuths round the outside, the ring gains up the middle.
	void DrawPolarGrid(cairo_t* Cr, const FPolarFrame& Frame)
	{
		cairo_set_line_width(Cr, 1.0);
		cairo_set_source_rgb(Cr, 0.82, 0.82, 0.82);
		for (int Ring = 1; Ring <= 4; ++Ring)
		{
			// Without a new sub-path, cairo_arc would draw a line from the end of the previous
			// ring to the start of this one.
			cairo_new_sub_path(Cr);
			cairo_arc(Cr, Frame.CentreX, Frame.CentreY, Frame.Radius * Ring / 4.0, 0.0, 2.0 * std::numbers::pi);
		}
		for (int Spoke = 0; Spoke < 12; ++Spoke)
		{
			double X = 0.0;
			double Y = 0.0;
			Frame.Point(Frame.Radius, Spoke * 30.0, X, Y);
			cairo_move_to(Cr, Frame.CentreX, Frame.CentreY);
			cairo_line_to(Cr, X, Y);
		}
		cairo_stroke(Cr);
		cairo_set_source_rgb(Cr, 0.35, 0.35, 0.35);
		for (int Spoke = 0; Spoke < 12; ++Spoke)
		{
			double X = 0.0;
			double Y = 0.0;
			Frame.Point(Frame.Radius + 32.0, Spoke * 30.0, X, Y);
			DrawText(Cr, X, Y, std::to_string(Spoke * 30), 11.0, true);
		}
		for (int Ring = 1; Ring <= 4; ++Ring)
		{
			// Ring labels are fractions of the scale: with Scale 2 they read 0.5, 1, 1.5 and 2.
			DrawText(Cr, Frame.CentreX + 3.0, Frame.CentreY - Frame.Radius * Ring / 4.0 - 3.0,
				FormatNumber("%g", Frame.Scale * Ring / 4.0), 10.0);
		}
	}

	// One speaker's gain against source azimuth: positive gains solid, negative (inverted) gains
	// dashed; the curve closes on itself.
	void DrawGainCurve(cairo_t* Cr, const FPolarFrame& Frame, const FDecoderResponse& Response,
		const std::vector<float>& Gains, const FColour& Colour)
	{
		const std::size_t NumPoints = Gains.size();
		// Dashing applies to a whole stroke, so the solid and the dashed segments are collected
		// and stroked in separate passes.
		for (const bool bNegative : {false, true})
		{
			const double Dashes[] = {5.0, 4.0};
			// A dash count of 0 switches dashing off, which makes the first pass solid.
			cairo_set_dash(Cr, Dashes, bNegative ? 2 : 0, 0.0);
			cairo_set_line_width(Cr, 2.0);
			SetColour(Cr, Colour);
			for (std::size_t Index = 0; Index < NumPoints; ++Index)
			{
				const std::size_t Next = (Index + 1) % NumPoints;
				const double Middle = 0.5 * (Gains[Index] + Gains[Next]);
				// Each segment belongs to one pass, chosen by the sign of its mean gain: from 0.3
				// to -0.1 the mean is 0.1, so it is solid and runs between the magnitudes 0.3 and
				// 0.1. A mean of exactly zero counts as solid. Segments with zero gain at both
				// ends would collapse onto the centre and are skipped.
				if ((Middle < 0.0) != bNegative || (Gains[Index] == 0.0f && Gains[Next] == 0.0f))
				{
					continue;
				}
				double X0 = 0.0;
				double Y0 = 0.0;
				double X1 = 0.0;
				double Y1 = 0.0;
				// The last segment wraps to the first gain; 360 degrees is the same place on the
				// circle as 0.
				const double NextAzimuth = Next == 0 ? 360.0 : Response.Azimuths[Next];
				Frame.Point(Frame.Radius * std::fabs(Gains[Index]) / Frame.Scale, Response.Azimuths[Index], X0, Y0);
				Frame.Point(Frame.Radius * std::fabs(Gains[Next]) / Frame.Scale, NextAzimuth, X1, Y1);
				cairo_move_to(Cr, X0, Y0);
				cairo_line_to(Cr, X1, Y1);
			}
			cairo_stroke(Cr);
		}
		// Dashing stays set on the context, so it is switched off here to keep the outlines of
		// later markers solid.
		cairo_set_dash(Cr, nullptr, 0, 0.0);
	}

	// A speaker's marker outside the rings, Rank places further out than the first speaker at
	// its azimuth: filled on the horizon, hollow when raised or lowered.
	void DrawSpeakerMarker(cairo_t* Cr, const FPolarFrame& Frame, const FSpeakerPositionInfo& Position, int32 Rank,
		const FColour& Colour)
	{
		double X = 0.0;
		double Y = 0.0;
		// Rank 0 sits at 244 from the centre, rank 1 at 256, so circles of radius 5 do not touch.
		Frame.Point(Frame.Radius + 14.0 + 12.0 * Rank, Position.Azimuth, X, Y);
		SetColour(Cr, Colour);
		cairo_arc(Cr, X, Y, 5.0, 0.0, 2.0 * std::numbers::pi);
		if (Position.Elevation != 0.0f)
		{
			cairo_set_line_width(Cr, 2.0);
			cairo_stroke(Cr);
		}
		else
		{
			cairo_fill(Cr);
		}
	}

	// A row per speaker: its colour, channel, azimuth and elevation, and whether it stays silent.
	void DrawSpeakerLegend(cairo_t* Cr, const FDecoderResponse& Response, const FSpeakerLayout& Layout)
	{
		for (int32 Speaker = 0; Speaker < Layout.Speakers.Num(); ++Speaker)
		{
			const FSpeakerPositionInfo& Position = Layout.Speakers[Speaker];
			const double Y = 80.0 + 18.0 * Speaker;
			SetColour(Cr, GetSpeakerColour(Speaker));
			cairo_rectangle(Cr, 572.0, Y - 9.0, 14.0, 10.0);
			cairo_fill(Cr);
			cairo_set_source_rgb(Cr, 0.1, 0.1, 0.1);
			const std::vector<float>& Gains = Response.SpeakerGains[Speaker];
			// Silence means exactly zero at every sampled azimuth; a tiny residual gain does not
			// count.
			const bool bSilent = std::all_of(Gains.begin(), Gains.end(), [](float Gain) { return Gain == 0.0f; });
			DrawText(Cr, 592.0, Y, GetChannelName(Position.Channel) + FormatNumber(" %g", Position.Azimuth)
				+ FormatNumber("/%g", Position.Elevation) + (bSilent ? " (silent)" : ""), 11.0);
		}
	}

	void DrawPolarPlot(cairo_t* Cr, const FDecoderResponse& Response, const FSpeakerLayout& Layout)
	{
		FPolarFrame Frame;
		// Must be set before the grid and the curves are drawn: both read it, and the ring labels
		// would otherwise disagree with the gains.
		Frame.Scale = PolarScale(Response);
		DrawPolarGrid(Cr, Frame);

		// Seen from above, speakers at one azimuth share a marker place: each next one further out.
		FSpeakerLayout FromAbove = Layout;
		// Only the copy is flattened, so that a raised speaker ranks behind a level one at the
		// same azimuth. The markers are drawn from Layout, whose real elevations decide between
		// filled and hollow.
		for (FSpeakerPositionInfo& Speaker : FromAbove.Speakers)
		{
			Speaker.Elevation = 0.0f;
		}
		const std::vector<int32> MarkerRanks = RankSpeakersSharingADirection(FromAbove);
		for (int32 Speaker = 0; Speaker < Layout.Speakers.Num(); ++Speaker)
		{
			const FColour& Colour = GetSpeakerColour(Speaker);
			DrawGainCurve(Cr, Frame, Response, Response.SpeakerGains[Speaker], Colour);
			DrawSpeakerMarker(Cr, Frame, Layout.Speakers[Speaker], MarkerRanks[Speaker], Colour);
		}

		DrawSpeakerLegend(Cr, Response, Layout);
		cairo_set_source_rgb(Cr, 0.35, 0.35, 0.35);
		DrawText(Cr, 30.0, Height - 28.0, "speaker gain against source azimuth (degrees clockwise); dashed: inverted",
			11.0);
	}

	// A chart of Values against azimuth, 0 to 360, with the value axis from 0 to Top; with
	// LowValues, a second curve (a decoder's low band) in orange.
	void DrawChart(cairo_t* Cr, const FDecoderResponse& Response, const std::vector<double>& Values, double Top,
		const std::string& Label, double Left, double Upper, double ChartWidth, double ChartHeight,
		const std::vector<double>* LowValues)
	{
		cairo_set_line_width(Cr, 1.0);
		cairo_set_source_rgb(Cr, 0.85, 0.85, 0.85);
		for (int Tick = 0; Tick <= 8; ++Tick)
		{
			const double X = Left + ChartWidth * Tick / 8.0;
			cairo_move_to(Cr, X, Upper);
			cairo_line_to(Cr, X, Upper + ChartHeight);
		}
		for (int Tick = 0; Tick <= 4; ++Tick)
		{
			const double Y = Upper + ChartHeight * Tick / 4.0;
			cairo_move_to(Cr, Left, Y);
			cairo_line_to(Cr, Left + ChartWidth, Y);
		}
		cairo_stroke(Cr);
		cairo_set_source_rgb(Cr, 0.35, 0.35, 0.35);
		for (int Tick = 0; Tick <= 8; ++Tick)
		{
			DrawText(Cr, Left + ChartWidth * Tick / 8.0, Upper + ChartHeight + 14.0, std::to_string(Tick * 45), 10.0, true);
		}
		for (int Tick = 0; Tick <= 4; ++Tick)
		{
			// Counted from the bottom, since y grows downwards: tick 0 is labelled 0 at the lower
			// edge, tick 4 is Top at the upper one.
			DrawText(Cr, Left - 36.0, Upper + ChartHeight * (4 - Tick) / 4.0 + 4.0, FormatNumber("%g", Top * Tick / 4.0), 10.0);
		}
		cairo_set_source_rgb(Cr, 0.1, 0.1, 0.1);
		DrawText(Cr, Left, Upper - 8.0, Label, 12.0);

		cairo_set_line_width(Cr, 2.0);
		// Draws one curve in the current colour. Both curves take their x from Response.Azimuths,
		// so LowValues must be sampled at the same azimuths, and neither curve may be longer than
		// that list.
		const auto DrawCurve = [&](const std::vector<double>& Curve) {
			bool bDrawing = false;
			for (std::size_t Index = 0; Index < Curve.size(); ++Index)
			{
				// NaN marks an azimuth without a value: the line breaks there, and the next number
				// starts a new piece with a move instead of being joined across the gap.
				if (std::isnan(Curve[Index]))
				{
					bDrawing = false;
					continue;
				}
				const double X = Left + ChartWidth * Response.Azimuths[Index] / 360.0;
				// Values beyond Top are held at the upper edge. With Upper 80, height 210 and Top
				// 1, a value of 0.25 lands at y 237.5.
				const double Y = Upper + ChartHeight * (1.0 - std::clamp(Curve[Index] / Top, 0.0, 1.0));
				if (bDrawing)
				{
					cairo_line_to(Cr, X, Y);
				}
				else
				{
					cairo_move_to(Cr, X, Y);
				}
				bDrawing = true;
			}
			cairo_stroke(Cr);
		};
		// The low band goes first so that the main curve lies on top where the two coincide.
		if (LowValues != nullptr)
		{
			cairo_set_source_rgb(Cr, 0.96, 0.5, 0.1);
			DrawCurve(*LowValues);
		}
		cairo_set_source_rgb(Cr, 0.12, 0.47, 0.71);
		DrawCurve(Values);
	}

	void DrawPicture(cairo_t* Cr, const FDecoderResponse& Response, const FSphereResponse* Sphere,
		const FSpeakerLayout& Layout, const std::string& Title, const FDecoderResponse* LowBand)
	{
		cairo_set_source_rgb(Cr, 1.0, 1.0, 1.0);
		cairo_paint(Cr);
		cairo_select_font_face(Cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
		cairo_set_source_rgb(Cr, 0.1, 0.1, 0.1);
		DrawText(Cr, 30.0, 34.0, Title, 18.0);

		DrawPolarPlot(Cr, Response, Layout);

		double MaxError = 0.0;
		for (const FDecoderResponse* Band : {&Response, LowBand})
		{
			// A missing low band is replaced by an empty vector, so the loop body simply does not
			// run for it.
			for (const double Error : Band != nullptr ? Band->DirectionError : std::vector<double>())
			{
				MaxError = std::isnan(Error) ? MaxError : std::max(MaxError, Error);
			}
		}
		// Both bands share one axis, rounded up to a multiple of 20 and never below 20, so the
		// quarter ticks are multiples of 5: a largest error of 37 gives 40 with ticks every 10.
		const double ErrorTop = std::max(20.0, std::ceil(MaxError / 20.0) * 20.0);
		DrawChart(Cr, Response, Response.EnergyVectorLength, 1.0, "energy vector length", 730.0, 80.0, 440.0, 210.0,
			LowBand != nullptr ? &LowBand->EnergyVectorLength : nullptr);
		DrawChart(Cr, Response, Response.DirectionError, ErrorTop, "energy vector direction error (degrees)", 730.0,
			370.0, 440.0, 210.0, LowBand != nullptr ? &LowBand->DirectionError : nullptr);
		if (LowBand != nullptr)
		{
			cairo_set_source_rgb(Cr, 0.35, 0.35, 0.35);
			DrawText(Cr, 730.0, 52.0, "blue: high band (the gains at left), orange: low band", 11.0);
		}
		cairo_set_source_rgb(Cr, 0.35, 0.35, 0.35);
		DrawText(Cr, 890.0, 620.0, "source azimuth (degrees)", 11.0);
		cairo_set_source_rgb(Cr, 0.1, 0.1, 0.1);
		DrawText(Cr, 30.0, Height - 8.0,
			"Markers: filled on the horizon, hollow above or below it. Energy vector: the speakers' directions weighted by "
			"their squared gains; length 1 when one speaker alone sounds; its error: how far from the source it points.",
			10.5);
		if (Sphere != nullptr)
		{
			// The panel starts where the base picture ends; DrawDecoderPicture has already made
			// the page taller for it.
			DrawSpherePanel(Cr, *Sphere, Layout, Height);
		}
	}
}

bool IsPicturePath(const std::string& Path)
{
	return EndsWith(Path, ".png") || EndsWith(Path, ".svg");
}

void WritePicture(const std::string& Path, double PictureWidth, double PictureHeight, const std::function<void(cairo_t*)>& Draw)
{
	// Checked before the output is set up, so a wrong extension fails without starting a file.
	if (!IsPicturePath(Path))
	{
		throw FProgramError("cannot tell the picture format of '" + Path + "': name it .png or .svg");
	}
	// Cairo and fontconfig keep their font data between pictures; hand it back at exit, so that
	// a run ends holding nothing (the leak checker of sanitizer builds sees it otherwise).
	static const struct FFontDataRelease
	{
		~FFontDataRelease()
		{
			// Cairo goes first because its cached fonts refer to fontconfig's data. Being a
			// function-local static, this runs once at exit, and only if a call got past the
			// extension check; no cairo object may still be alive then.
			cairo_debug_reset_static_data();
			FcFini();
		}
	} FontDataRelease;

	FPendingOutput Output(Path);
	// The format is read from Path, the name the caller chose, and not from the temporary path.
	const bool bSvg = EndsWith(Path, ".svg");
	// The SVG surface writes to the temporary file itself, while the PNG is drawn in memory and
	// written out below. Neither call returns null: a failure leaves an error status on the
	// surface, later drawing does nothing, and the status is tested at the end.
	cairo_surface_t* Surface = bSvg
		? cairo_svg_surface_create(Output.GetTemporaryPath().c_str(), PictureWidth, PictureHeight)
		: cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(PictureWidth), static_cast<int>(PictureHeight));
	cairo_t* Cr = cairo_create(Surface);
	Draw(Cr);
	cairo_destroy(Cr);
	cairo_surface_flush(Surface);
	// The image has to be written before the surface is finished, since a finished surface can no
	// longer be used as a source.
	cairo_status_t Status = bSvg ? CAIRO_STATUS_SUCCESS : cairo_surface_write_to_png(Surface, Output.GetTemporaryPath().c_str());
	// Finishing makes the SVG surface write its remaining output, so its write errors can only be
	// read from the surface status after this and before the surface is destroyed.
	cairo_surface_finish(Surface);
	if (Status == CAIRO_STATUS_SUCCESS)
	{
		Status = cairo_surface_status(Surface);
	}
	cairo_surface_destroy(Surface);
	if (Status != CAIRO_STATUS_SUCCESS)
	{
		throw FProgramError("cannot write '" + Path + "': " + cairo_status_to_string(Status));
	}
	// Reached only with a success status; the throw above leaves the output uncommitted.
	Output.Commit();
}

void DrawDecoderPicture(const FDecoderResponse& Response, const FSphereResponse* Sphere, const FSpeakerLayout& Layout,
	const std::string& Title, const std::string& Path, const FDecoderResponse* LowBand)
{
	const double PictureHeight = Height + (Sphere != nullptr ? SpherePanelHeight : 0.0);
	WritePicture(Path, Width, PictureHeight, [&](cairo_t* Cr) { DrawPicture(Cr, Response, Sphere, Layout, Title, LowBand); });
}
