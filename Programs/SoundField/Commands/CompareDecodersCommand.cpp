// compare-decoders: the metrics table of every design for one layout and order.
#include "Commands.h"

#include "DecoderMetrics.h"
#include "DualBandDecoder.h"
#include "NamedLayouts.h"
#include "ProgramError.h"

#include <cstdio>

namespace
{
	// Prints a markdown table that compares decoder designs for one speaker layout and order.
	// RunCompareDecoders resolves the layout, picks the region to measure over and converts the
	// speakers once; each section then measures its decoders with those speakers and that region.
	// Single-band designs come first, then dual-band ones, then the matrices of a preset when the
	// layout is named as a preset file. A design that fails gets a row with its error, and the
	// table goes on.
	struct FDesignEntry
	{
		EDecoderMethod Method;
		EOrderWeighting Weighting;
	};

	// The module's own rows first, then every method with every textbook weighting.
	std::vector<FDesignEntry> AllDesigns()
	{
		// Gives ten entries, the module's one and three methods times three weightings, in the
		// order the table prints them.
		std::vector<FDesignEntry> Designs{{EDecoderMethod::Sampling, EOrderWeighting::Module}};
		for (const EDecoderMethod Method : {EDecoderMethod::Sampling, EDecoderMethod::AllRad, EDecoderMethod::Epad})
		{
			for (const EOrderWeighting Weighting : {EOrderWeighting::Basic, EOrderWeighting::MaxRe, EOrderWeighting::InPhase})
			{
				Designs.push_back({Method, Weighting});
			}
		}
		return Designs;
	}

	bool HasRaisedSpeaker(const FSpeakerLayout& Layout)
	{
		for (int32 Index = 0; Index < Layout.Speakers.Num(); ++Index)
		{
			// Strictly above zero: a layout whose speakers are all at or below ear level is judged
			// over the horizon by default.
			if (Layout.Speakers[Index].Elevation > 0.0f)
			{
				return true;
			}
		}
		return false;
	}

	// Only the rV mean is taken from Low; the other six figures come from High. The columns must
	// stay in step with the header and the row format in RunCompareDecoders.
	void PrintRow(const std::string& Decoder, const std::string& Weighting, const FDecoderMetrics& High,
		const FDecoderMetrics& Low)
	{
		std::printf("| %s | %s | %.3f | %.3f | %.1f° | %.1f° | %.1f° | %.3f | %.1f |\n", Decoder.c_str(), Weighting.c_str(),
			High.EnergyVectorLength.Mean, High.EnergyVectorLength.Minimum, High.EnergyVectorError.Mean,
			High.EnergyVectorError.Percentile95, High.EnergyVectorError.Maximum, Low.VelocityVectorLength.Mean,
			High.LoudnessSpreadDb);
	}

	// Two bands judged as they sound: the energy vector and loudness of the high band, the
	// velocity vector of the low band.
	void PrintDualBandRows(const std::vector<FDesignSpeaker>& Speakers, int32 Order, EMetricRegion Region)
	{
		for (const EDecoderMethod Method : {EDecoderMethod::Sampling, EDecoderMethod::AllRad, EDecoderMethod::Epad})
		{
			const FDualBandDesign Design =
				DesignDualBandDecoder({Method, EOrderWeighting::MaxRe, EGainNormalisation::Energy, Order}, Speakers);
			// Fixed text, not read from the design: it has to be changed by hand if the crossover
			// or the weighting of a band changes.
			const std::string Weighting = "dual band: basic < 400 Hz < max-re";
			if (!Design.IsValid())
			{
				// The reason takes the third cell and six empty ones follow, which keeps the nine
				// columns of the header.
				std::printf("| %s | %s | — (%s) | | | | | | |\n", GetDecoderMethodName(Method), Weighting.c_str(),
					Design.Error.c_str());
				continue;
			}
			PrintRow(GetDecoderMethodName(Method), Weighting, MeasureDecoder(Design.High, Speakers, Region),
				MeasureDecoder(Design.Low, Speakers, Region));
		}
	}

	// An AmbDec layout's own matrices: each band, and the two as they sound.
	void PrintPresetRows(const FSpeakerLayout& Layout, const std::vector<FDesignSpeaker>& Speakers, int32 Order,
		EMetricRegion Region)
	{
		FDecoderChoice Choice;
		// The layout's name doubles as the preset's file name, so the caller checks it with
		// IsPresetFileName first.
		Choice.PresetFile = Layout.Name;
		FRoomDesign Room;
		try
		{
			Room = DesignRoomDecoder(Choice, Layout, Order);
		}
		catch (const FProgramError& Error)
		{
			std::printf("| preset | — (%s) | | | | | | | |\n", Error.what());
			return;
		}
		// A single band serves as both High and Low, so one measurement fills the whole row.
		if (Room.Bands.size() == 1)
		{
			const FDecoderMetrics Metrics = MeasureDecoder(Room.Bands[0], Speakers, Region);
			PrintRow("preset", "its one band", Metrics, Metrics);
			return;
		}
		// Band 0 is taken as the low band and band 1 as the high one. The first two rows show each
		// alone; the third joins the low band's rV mean to the high band's other figures.
		const FDecoderMetrics Low = MeasureDecoder(Room.Bands[0], Speakers, Region);
		const FDecoderMetrics High = MeasureDecoder(Room.Bands[1], Speakers, Region);
		// The cast drops the fraction: a crossover of 400.7 Hz is shown as 400.
		const std::string Hertz = std::to_string(static_cast<int32>(Room.CrossoverHz));
		PrintRow("preset", "its low band, < " + Hertz + " Hz", Low, Low);
		PrintRow("preset", "its high band, > " + Hertz + " Hz", High, High);
		PrintRow("preset", "its dual band", High, Low);
	}
}

void RunCompareDecoders(const FCompareDecodersOptions& Options)
{
	const FSpeakerLayout Layout = ResolveLayout(Options.Layout, Options.LfeChannel);
	const EMetricRegion Region =
		Options.Region.value_or(HasRaisedSpeaker(Layout) ? EMetricRegion::UpperHemisphere : EMetricRegion::Horizon);
	const std::vector<FDesignSpeaker> Speakers = ToDesignSpeakers(Layout.Speakers);

	std::printf("%s (%d speakers), order %d, over the %s, energy vector on a 1° grid; designs normalised to unit "
				"average energy (the module's rows at its own scale)\n\n",
		Layout.Name.c_str(), Layout.Speakers.Num(), Options.Order, GetMetricRegionName(Region));
	std::printf("| decoder | weighting | rE mean | rE min | error mean | error 95%% | error max | rV mean | spread dB |\n");
	std::printf("|---|---|---|---|---|---|---|---|---|\n");
	for (const FDesignEntry& Entry : AllDesigns())
	{
		// The module's entry keeps its own scale, while the nine others are normalised by energy,
		// as the heading tells the reader.
		const EGainNormalisation Normalisation =
			Entry.Weighting == EOrderWeighting::Module ? EGainNormalisation::None : EGainNormalisation::Energy;
		const FDecoderDesign Design = DesignDecoder({Entry.Method, Entry.Weighting, Normalisation, Options.Order}, Speakers);
		const char* Method = GetDecoderMethodName(Entry.Method);
		const char* Weighting = GetOrderWeightingName(Entry.Weighting);
		if (!Design.IsValid())
		{
			std::printf("| %s | %s | — (%s) | | | | | | |\n", Method, Weighting, Design.Error.c_str());
			continue;
		}
		const FDecoderMetrics Metrics = MeasureDecoder(Design, Speakers, Region);
		std::printf("| %s | %s | %.3f | %.3f | %.1f° | %.1f° | %.1f° | %.3f | %.1f |\n", Method, Weighting,
			Metrics.EnergyVectorLength.Mean, Metrics.EnergyVectorLength.Minimum, Metrics.EnergyVectorError.Mean,
			Metrics.EnergyVectorError.Percentile95, Metrics.EnergyVectorError.Maximum, Metrics.VelocityVectorLength.Mean,
			Metrics.LoudnessSpreadDb);
	}
	PrintDualBandRows(Speakers, Options.Order, Region);
	// Tests the resolved layout's name, not the option's text, because PrintPresetRows uses that
	// name as the file to read.
	if (IsPresetFileName(Layout.Name))
	{
		PrintPresetRows(Layout, Speakers, Options.Order, Region);
	}
}
