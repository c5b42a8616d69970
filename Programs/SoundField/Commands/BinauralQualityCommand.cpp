// binaural-quality: the quality table and plot of the binaural renderers.
#include "BinauralCommands.h"

#include "BinauralPeer.h"
#include "DecoderPicture.h"
#include "ProgramError.h"
#include "SafeOutput.h"

#include <cstdio>

namespace
{
	// Measures binaural renderers against one measured HRTF set and reports the errors as a
	// markdown table and, on request, a plot. RunBinauralQuality loads the set, collects a row per
	// renderer and order, and hands the same rows to the formatter and the plot. A set that fails
	// to load or a filter design that fails ends the command; a peer that cannot be made only
	// loses its row.
	FHrtfSet LoadSet(const std::string& Sofa, int32 SampleRate)
	{
		FHrtfSet Set;
		std::string Error;
		if (!LoadSofaHrtfSet(Sofa, SampleRate, Set, Error))
		{
			throw FProgramError(Error);
		}
		return Set;
	}

	const char* DesignName(EBinauralDesign Design)
	{
		return Design == EBinauralDesign::LeastSquares ? "least squares" : "magnitude least squares";
	}
}

std::string FormatBinauralQualityTable(const std::vector<FBinauralQualityRow>& Rows, const std::string& Sofa)
{
	// The direction count comes from the first row and stands for the whole table, so the rows
	// must share one set and stride. With no rows it reads 0.
	std::string Table = "Errors against direct convolution with the measured HRIRs of " + Sofa + " over "
		+ std::to_string(Rows.empty() ? 0 : Rows.front().Errors.NumDirections)
		+ " measured directions (means of absolute errors):\n\n"
		  "| Renderer | Order | ITD < 1.5 kHz (µs) | ILD, mean of octaves (dB) | ILD 125 Hz … 16 kHz per octave (dB) | Spectrum per ear, mean of third octaves (dB) |\n"
		  "|---|---|---|---|---|---|\n";
	// Reused for each formatted piece. snprintf keeps at most 127 characters, so a wider row
	// format needs a larger buffer.
	char Cell[128];
	for (const FBinauralQualityRow& Row : Rows)
	{
		std::string Octaves;
		for (const double Band : Row.Errors.IldPerOctaveDb)
		{
			// The space goes before each band but the first: 1.2 and 0.8 become "1.2 0.8" in a
			// single cell.
			std::snprintf(Cell, sizeof(Cell), "%s%.1f", Octaves.empty() ? "" : " ", Band);
			Octaves += Cell;
		}
		std::snprintf(Cell, sizeof(Cell), "| %.1f | %.2f | %s | %.2f |\n", Row.Errors.ItdMicroseconds, Row.Errors.IldDb,
			Octaves.c_str(), Row.Errors.SpectrumDb);
		Table += "| " + Row.Renderer + " | " + std::to_string(Row.Order) + " " + Cell;
	}
	return Table;
}

void RunBinauralQuality(const FBinauralQualityOptions& Options)
{
	// Checked before loading and measuring, so that a bad picture name fails at once.
	if (!Options.Plot.empty() && !IsPicturePath(Options.Plot))
	{
		throw FProgramError("cannot tell the picture format of '" + Options.Plot + "': name it .png or .svg");
	}
	const FHrtfSet Set = LoadSet(Options.Sofa, Options.SampleRate);
	std::vector<FBinauralQualityRow> Rows;
	for (const EBinauralDesign Design : {EBinauralDesign::LeastSquares, EBinauralDesign::MagnitudeLeastSquares})
	{
		for (const int32 Order : {1, 3, 5})
		{
			FBinauralDesignOptions Design_;
			Design_.Order = Order;
			Design_.Method = Design;
			FBinauralFilters Filters;
			std::string Error;
			if (!DesignBinauralFilters(Set, Design_, Filters, Error))
			{
				throw FProgramError(Error);
			}
			Rows.push_back({std::string("this module, ") + DesignName(Design), Order,
				MeasureBinauralErrors(Set, MakeDecoderPointSourceRenderer(Set, Filters), Options.Stride)});
		}
	}
	// The peer renders orders above 3 as order 3: it is measured at 1 and 3 only.
	for (const int32 Order : {1, 3})
	{
		std::string Error;
		const FPointSourceRenderer Peer = MakePeerPointSourceRenderer(Set, Order, Options.Sofa, Error);
		// Skips this order only. The reason goes to stderr, which keeps it out of the table on
		// standard output.
		if (!Peer)
		{
			std::fprintf(stderr, "soundfield: %s\n", Error.c_str());
			continue;
		}
		Rows.push_back({"libspatialaudio", Order, MeasureBinauralErrors(Set, Peer, Options.Stride)});
	}

	const std::string Table = FormatBinauralQualityTable(Rows, Options.Sofa);
	std::fputs(Table.c_str(), stdout);
	if (!Options.Table.empty())
	{
		WriteTextOutput(Options.Table, Table);
	}
	if (!Options.Plot.empty())
	{
		DrawBinauralQualityPlot(Rows, "Spectral error per ear against the measured HRIRs", Options.Plot);
	}
}
