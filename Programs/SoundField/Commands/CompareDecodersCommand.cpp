// compare-decoders: the metrics table of every design for one layout and order.
#include "Commands.h"

#include "DecoderMetrics.h"
#include "NamedLayouts.h"

#include <cstdio>

namespace
{
	struct FDesignEntry
	{
		EDecoderMethod Method;
		EOrderWeighting Weighting;
	};

	// The module's own rows first, then every method with every textbook weighting.
	std::vector<FDesignEntry> AllDesigns()
	{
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
			if (Layout.Speakers[Index].Elevation > 0.0f)
			{
				return true;
			}
		}
		return false;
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
}
