/*
 * Splits an ambisonic block at a crossover and decodes low and high frequencies differently. The
 * two-matrices form filters the input twice and runs a decoder on each band; the shelves form
 * folds a gain per degree into one filter pass and needs only the low decoder. The constructor
 * fixes the form and the filter mixes, and Decode follows them. The filters carry state between
 * blocks, so blocks must arrive in order, with Reset at a break in the stream.
 */
#include "DualBandDecoder.h"

#include "InterleavedBandSplit.h"
#include "RealHarmonics.h"

namespace
{
	// The mix of every channel, each channel taking its degree's.
	std::vector<FBandMix> PerChannel(const std::vector<FBandMix>& PerDegree, int32 NumChannels)
	{
		std::vector<FBandMix> Result;
		for (int32 Channel = 0; Channel < NumChannels; ++Channel)
		{
			Result.push_back(PerDegree[static_cast<size_t>(DecoderDesign::DegreeOfChannel(Channel))]);
		}
		return Result;
	}

	// Makes Band a packet of NumFrames whole frames of NumChannels; grows its storage only past
	// the longest block yet.
	float* Shape(FAmbisonicsSoundfieldBuffer& Band, int32 NumChannels, int32 NumFrames)
	{
		// The samples are left uninitialised, so the filter has to write the whole block before a
		// decoder reads it.
		Band.NumChannels = NumChannels;
		Band.AudioBuffer.Reset(NumChannels * NumFrames);
		Band.AudioBuffer.AddUninitialized(NumChannels * NumFrames);
		return Band.AudioBuffer.GetData();
	}
}

struct FDualBandDecoder::FFilters
{
	FInterleavedBandSplit Low; // the low band, or the shelves
	// Left unset in the shelves form, where Low carries both bands.
	FInterleavedBandSplit High;
};

// Shelves without degree gains fall back to two matrices. Members initialise in the order the
// class declares them, so Form and bUsable must be declared ahead of the decoders that read them.
FDualBandDecoder::FDualBandDecoder(const FDualBandDesign& Design, double SampleRate, EDualBandForm InForm)
	: Form(InForm == EDualBandForm::Shelves && !Design.HighBandDegreeGains.empty() ? EDualBandForm::Shelves
																				  : EDualBandForm::TwoMatrices),
	  bUsable(Design.IsValid() && IsUsableCrossover(Design.CrossoverHz, SampleRate)),
	  LowDecoder(bUsable ? Design.Low : FDecoderDesign{}),
	  HighDecoder(bUsable && Form == EDualBandForm::TwoMatrices ? Design.High : FDecoderDesign{}),
	  Filters(std::make_unique<FFilters>())
{
	if (!bUsable)
	{
		return;
	}
	const double AllPass = MakePhaseMatchedCrossover(Design.CrossoverHz, SampleRate).AllPassCoefficient;
	const int32 NumChannels = Design.Low.GetNumAmbiChannels();
	if (Form == EDualBandForm::Shelves)
	{
		// Low + g · High = P² − g (1 − P)² = (1 − g) p2 + 2g p1 − g x.
		std::vector<FBandMix> Shelves;
		for (const double Gain : Design.HighBandDegreeGains)
		{
			// The mix is listed as p2, p1, x. A gain of 1 gives {0, 2, -1}, or 2P − 1, the plain
			// sum of both bands; a gain of 0 gives {1, 0, 0}, the low band alone.
			Shelves.push_back({static_cast<float>(1.0 - Gain), static_cast<float>(2.0 * Gain), static_cast<float>(-Gain)});
		}
		Filters->Low.Set(AllPass, PerChannel(Shelves, NumChannels));
		return;
	}
	Filters->Low.Set(AllPass, std::vector<FBandMix>(static_cast<size_t>(NumChannels), FBandMix{1.0f, 0.0f, 0.0f}));
	// This is −(1 − P)². The sign matters: added to the low band's P² it leaves 2P − 1, whereas
	// with a plus the squares would not cancel.
	Filters->High.Set(AllPass, std::vector<FBandMix>(static_cast<size_t>(NumChannels), FBandMix{-1.0f, 2.0f, -1.0f}));
}

FDualBandDecoder::~FDualBandDecoder() = default;

void FDualBandDecoder::Reset()
{
	Filters->Low.Reset();
	Filters->High.Reset();
}

bool FDualBandDecoder::Decode(const FAmbisonicsSoundfieldBuffer& InputData, const Vy::Math::TQuat<double>& Rotation,
	AlignedFloatBuffer& OutputData)
{
	const int32 NumAmbiChannels = GetNumAmbiChannels();
	// All refusals come before the filters run, so a rejected block does not advance their state.
	if (!bUsable || InputData.NumChannels != NumAmbiChannels)
	{
		return false;
	}
	const int32 NumFrames = InputData.AudioBuffer.Num() / NumAmbiChannels;
	if (OutputData.Num() < static_cast<int64>(NumFrames) * GetNumSpeakers())
	{
		return false;
	}
	const float* Input = InputData.AudioBuffer.GetData();
	Filters->Low.Process(Input, Shape(LowBand, NumAmbiChannels, NumFrames), NumFrames);
	if (Form == EDualBandForm::Shelves)
	{
		return LowDecoder.Decode(LowBand, Rotation, OutputData);
	}
	Filters->High.Process(Input, Shape(HighBand, NumAmbiChannels, NumFrames), NumFrames);
	// Both bands go to the same OutputData, so their sum depends on the decode loops adding to
	// what is there. If the low decode fails, the high one is skipped.
	return LowDecoder.Decode(LowBand, Rotation, OutputData) && HighDecoder.Decode(HighBand, Rotation, OutputData);
}
