/*
 * Pairs a low-band and a high-band decoder matrix around a crossover frequency, and finds out
 * whether the high band is merely the low band with one gain per degree. DesignDualBandDecoder
 * designs the same layout twice, with basic weighting for the low band and the requested weighting
 * for the high one. MakeDualBandDesign checks validity, shape and crossover range before it
 * compares the two degree by degree. A failure comes back as a design with its Error set.
 */
#include "DualBandDecoder.h"

#include "AmbisonicsFormat.h"

#include <algorithm>
#include <cmath>

namespace
{
	constexpr double LowestCrossoverHz = 20.0;
	constexpr double HighestCrossoverHz = 20000.0;
	constexpr double DegreeGainTolerance = 1e-9;

	FDualBandDesign Failed(std::string Error)
	{
		FDualBandDesign Design;
		Design.Error = std::move(Error);
		return Design;
	}

	// The factor g with High = g × Low on every column of Degree, or false. Columns zero in
	// both bands take any factor (1).
	bool FindDegreeGain(const FDecoderDesign& Low, const FDecoderDesign& High, int Degree, double& OutGain)
	{
		const int NumChannels = Low.GetNumAmbiChannels();
		double LowPeak = 0.0;
		double HighPeak = 0.0;
		double Ratio = 1.0;
		for (int Row = 0; Row < Low.NumSpeakers; ++Row)
		{
			// Degree n owns the channels n² to (n + 1)² − 1, so degree 2 covers 4 to 8.
			for (int Channel = Degree * Degree; Channel < SoundFieldRendering::NumChannelsOfOrder(Degree); ++Channel)
			{
				const size_t Index = static_cast<size_t>(Row * NumChannels + Channel);
				HighPeak = std::max(HighPeak, std::abs(High.ExactGains[Index]));
				// The ratio is taken at the largest low-band gain, where rounding disturbs it
				// least; the strict comparison also rules out a division by zero.
				if (std::abs(Low.ExactGains[Index]) > LowPeak)
				{
					LowPeak = std::abs(Low.ExactGains[Index]);
					Ratio = High.ExactGains[Index] / Low.ExactGains[Index];
				}
			}
		}
		if (LowPeak == 0.0)
		{
			OutGain = 1.0;
			return HighPeak == 0.0;
		}
		for (int Row = 0; Row < Low.NumSpeakers; ++Row)
		{
			for (int Channel = Degree * Degree; Channel < SoundFieldRendering::NumChannelsOfOrder(Degree); ++Channel)
			{
				const size_t Index = static_cast<size_t>(Row * NumChannels + Channel);
				// The tolerance is relative to the degree's peak: at a peak of 0.5, a deviation up
				// to 5e-10 still counts as proportional.
				if (std::abs(High.ExactGains[Index] - Ratio * Low.ExactGains[Index])
					> DegreeGainTolerance * std::max(HighPeak, LowPeak * std::abs(Ratio)))
				{
					return false;
				}
			}
		}
		OutGain = Ratio;
		return true;
	}
}

FDualBandDesign MakeDualBandDesign(FDecoderDesign Low, FDecoderDesign High, double CrossoverHz)
{
	if (!Low.IsValid() || !High.IsValid())
	{
		return Failed(Low.IsValid() ? High.Error : Low.Error);
	}
	// FindDegreeGain indexes both matrices with Low's dimensions, so the shapes must agree before
	// it runs.
	if (Low.Order != High.Order || Low.NumSpeakers != High.NumSpeakers || Low.ExactGains.size() != High.ExactGains.size()
		|| Low.ExactGains.size() != static_cast<size_t>(Low.NumSpeakers) * Low.GetNumAmbiChannels())
	{
		return Failed("the two bands' matrices differ in shape");
	}
	// Negating the range check makes a NaN crossover fail as well.
	if (!(CrossoverHz >= LowestCrossoverHz && CrossoverHz <= HighestCrossoverHz))
	{
		return Failed("the crossover must be 20 Hz to 20 kHz, not " + std::to_string(CrossoverHz));
	}
	FDualBandDesign Design;
	Design.CrossoverHz = CrossoverHz;
	for (int Degree = 0; Degree <= Low.Order; ++Degree)
	{
		double Gain = 1.0;
		if (!FindDegreeGain(Low, High, Degree, Gain))
		{
			// One degree without a common factor empties the list, which therefore holds Order + 1
			// gains or none.
			Design.HighBandDegreeGains.clear();
			break;
		}
		Design.HighBandDegreeGains.push_back(Gain);
	}
	Design.Low = std::move(Low);
	Design.High = std::move(High);
	return Design;
}

FDualBandDesign DesignDualBandDecoder(
	const FDecoderDesignRequest& Request, const std::vector<FDesignSpeaker>& Speakers, double CrossoverHz)
{
	if (Request.Weighting == EOrderWeighting::Module)
	{
		return Failed("the module weighting has no second band");
	}
	FDecoderDesignRequest LowRequest = Request;
	LowRequest.Weighting = EOrderWeighting::Basic;
	return MakeDualBandDesign(DesignDecoder(LowRequest, Speakers), DesignDecoder(Request, Speakers), CrossoverHz);
}
