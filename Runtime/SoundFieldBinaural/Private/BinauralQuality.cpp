/*
 * Compares pairs of ear responses by three measures taken from their 8192-point spectra: the delay
 * between the ears, their level difference per octave and each ear's level per third octave. One
 * measuring routine serves both a single pair and the comparison with an HRTF set. The comparison
 * measures the set's own pair and the rendered pair at the same rate, then averages the absolute
 * differences over the directions it visits.
 */
#include "BinauralQuality.h"

#include "RealFft.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
	constexpr int32 AnalysisSize = 8192;
	constexpr int32 AnalysisBins = AnalysisSize / 2 + 1;
	constexpr double ItdBandTop = 1500.0;
	constexpr double ItdTaperStart = 1000.0;
	constexpr double LongestItdSeconds = 0.001;

	struct FAnalysis
	{
		FRealFft Fft;

		FAnalysis() { Fft.Prepare(AnalysisSize); }

		std::vector<std::complex<float>> Spectrum(const float* Response, std::size_t NumTaps) const
		{
			std::vector<float> Padded(AnalysisSize, 0.0f);
			// Shorter responses keep zeros behind them; taps past 8192 are cut off.
			std::copy(Response, Response + std::min<std::size_t>(NumTaps, AnalysisSize), Padded.begin());
			std::vector<std::complex<float>> Bins(AnalysisBins);
			Fft.Forward(Padded.data(), Bins.data());
			return Bins;
		}
	};

	// Mean power between two frequencies, in dB.
	double BandLevel(const std::vector<std::complex<float>>& Bins, double SampleRate, double Low, double High)
	{
		const double BinWidth = SampleRate / AnalysisSize;
		// The band's bins found in double and clamped before they become integers: a band past
		// the analysis (or a rate that makes no bins) has none, and its level is the floor.
		const double FirstBin = std::max(1.0, std::ceil(Low / BinWidth));
		// At 48 kHz a bin is about 5.86 Hz wide, so the third octave around 1 kHz, 890.9 to 1122.5
		// Hz, takes bins 153 to 191. Bin 0 is never counted, which keeps a constant offset out of
		// the level.
		const double LastBin = std::min(static_cast<double>(AnalysisBins - 1), std::floor(High / BinWidth));
		if (!(FirstBin <= LastBin))
		{
			// This is -300 dB, the same floor that silence gets below, so a band missing from both
			// responses adds no difference.
			return 10.0 * std::log10(1e-30);
		}
		const int32 First = static_cast<int32>(FirstBin);
		const int32 Last = static_cast<int32>(LastBin);
		double Power = 0.0;
		for (int32 Bin = First; Bin <= Last; ++Bin)
		{
			Power += std::norm(std::complex<double>(Bins[Bin]));
		}
		return 10.0 * std::log10(std::max(Power / std::max(1, Last - First + 1), 1e-30));
	}

	double ThirdOctaveCentre(int32 Band)
	{
		// Three bands make an octave and band 10 sits at 1 kHz: band 7 is at 500 Hz, band 13 at 2
		// kHz.
		return 1000.0 * std::pow(2.0, (Band - 10) / 3.0);
	}

	// The lag of the cross-correlation's peak below 1.5 kHz, within ±1 ms, in seconds: positive
	// when the right ear hears later. Parabolic interpolation between samples.
	double InterauralTime(const FAnalysis& Analysis, const std::vector<std::complex<float>>& Left,
		const std::vector<std::complex<float>>& Right, double SampleRate)
	{
		std::vector<std::complex<float>> Cross(AnalysisBins);
		for (int32 Bin = 0; Bin < AnalysisBins; ++Bin)
		{
			const double Frequency = Bin * SampleRate / AnalysisSize;
			// Full weight up to 1 kHz, half at 1250 Hz and none from 1.5 kHz; the smooth slope
			// avoids the ripple that a hard cut would put on the correlation.
			const double Taper = Frequency <= ItdTaperStart ? 1.0
				: Frequency >= ItdBandTop ? 0.0
				: 0.5 + 0.5 * std::cos(M_PI * (Frequency - ItdTaperStart) / (ItdBandTop - ItdTaperStart));
			// Conjugating the left ear subtracts its phase, which puts the peak at a positive lag
			// when the right ear is later.
			Cross[Bin] = Right[Bin] * std::conj(Left[Bin]) * static_cast<float>(Taper);
		}
		std::vector<float> Correlation(AnalysisSize);
		// The scale of the inverse transform does not matter: only the peak's position and a ratio
		// of differences are used.
		Analysis.Fft.Inverse(Cross.data(), Correlation.data());
		// Truncated to whole samples: 44 at 44.1 kHz.
		const int32 Reach = static_cast<int32>(LongestItdSeconds * SampleRate);
		// The correlation is circular, so negative lags sit at the end: lag -3 reads element 8189.
		auto At = [&](int32 Lag) { return Correlation[(Lag + AnalysisSize) % AnalysisSize]; };
		int32 Best = -Reach;
		for (int32 Lag = -Reach; Lag <= Reach; ++Lag)
		{
			if (At(Lag) > At(Best))
			{
				Best = Lag;
			}
		}
		const double Before = At(Best - 1);
		const double Peak = At(Best);
		const double After = At(Best + 1);
		const double Curvature = Before - 2.0 * Peak + After;
		// The vertex of the parabola through three neighbours: 0.6, 1.0 and 0.8 give a curvature
		// of -0.6 and an offset of +0.17, towards the larger side. Without a downward bend there
		// is no vertex to find, and the whole-sample lag stands.
		const double Offset = Curvature < 0.0 ? 0.5 * (Before - After) / Curvature : 0.0;
		// At either end of the search range the best lag need not be a real peak, and its vertex
		// could lie far away; the clamp holds the correction to half a sample.
		return (Best + std::clamp(Offset, -0.5, 0.5)) / SampleRate;
	}

	// Itd is in seconds, positive when the right ear is later. Ild is left minus right in dB, and
	// Levels is indexed by ear, left first, then by band.
	struct FEarMeasures
	{
		double Itd = 0.0;
		std::array<double, OctaveBandCentres.size()> Ild{};
		std::array<double, NumThirdOctaveBands> Levels[2]{};
	};

	FEarMeasures Measure(const FAnalysis& Analysis, const float* Left, std::size_t NumLeft, const float* Right,
		std::size_t NumRight, double SampleRate)
	{
		const std::vector<std::complex<float>> Ears[2] = {Analysis.Spectrum(Left, NumLeft), Analysis.Spectrum(Right, NumRight)};
		FEarMeasures Measures;
		Measures.Itd = InterauralTime(Analysis, Ears[0], Ears[1], SampleRate);
		for (std::size_t Band = 0; Band < OctaveBandCentres.size(); ++Band)
		{
			const double Low = OctaveBandCentres[Band] / std::sqrt(2.0);
			// The upper edge stops at half the rate. An octave that starts above it is empty in
			// both ears, so its difference is 0 dB.
			const double High = std::min(OctaveBandCentres[Band] * std::sqrt(2.0), 0.5 * SampleRate);
			Measures.Ild[Band] = BandLevel(Ears[0], SampleRate, Low, High) - BandLevel(Ears[1], SampleRate, Low, High);
		}
		for (int32 Ear = 0; Ear < 2; ++Ear)
		{
			for (int32 Band = 0; Band < NumThirdOctaveBands; ++Band)
			{
				const double Centre = ThirdOctaveCentre(Band);
				// The edges lie a sixth of an octave either side of the centre.
				Measures.Levels[Ear][Band] = BandLevel(Ears[Ear], SampleRate, Centre / std::pow(2.0, 1.0 / 6.0),
					std::min(Centre * std::pow(2.0, 1.0 / 6.0), 0.5 * SampleRate));
			}
		}
		return Measures;
	}
}

FInterauralDifferences MeasureInterauralDifferences(const FEarResponses& Ears, double SampleRate)
{
	const FAnalysis Analysis;
	const FEarMeasures Measures =
		Measure(Analysis, Ears.Left.data(), Ears.Left.size(), Ears.Right.data(), Ears.Right.size(), SampleRate);
	return {Measures.Itd * 1e6, Measures.Ild};
}

FBinauralErrors MeasureBinauralErrors(const FHrtfSet& Set, const FPointSourceRenderer& Render, int32 Stride)
{
	const FAnalysis Analysis;
	FBinauralErrors Errors;
	// A stride below 1 counts as 1, since the loop would otherwise not advance; a stride of 3 over
	// 10 directions visits 0, 3, 6 and 9.
	for (int32 Direction = 0; Direction < Set.GetNumDirections(); Direction += std::max(1, Stride))
	{
		const FEarMeasures Truth = Measure(Analysis, Set.GetImpulseResponse(Direction, 0), Set.NumTaps,
			Set.GetImpulseResponse(Direction, 1), Set.NumTaps, Set.SampleRate);
		const FEarResponses Rendered = Render(Direction);
		const FEarMeasures Got = Measure(Analysis, Rendered.Left.data(), Rendered.Left.size(), Rendered.Right.data(),
			Rendered.Right.size(), Set.SampleRate);
		Errors.ItdMicroseconds += std::abs(Got.Itd - Truth.Itd) * 1e6;
		for (std::size_t Band = 0; Band < OctaveBandCentres.size(); ++Band)
		{
			Errors.IldPerOctaveDb[Band] += std::abs(Got.Ild[Band] - Truth.Ild[Band]);
		}
		for (int32 Band = 0; Band < NumThirdOctaveBands; ++Band)
		{
			// Half the sum of the two ears' errors, taken per ear so that opposite errors cannot
			// cancel.
			Errors.SpectrumPerBandDb[Band] += 0.5
				* (std::abs(Got.Levels[0][Band] - Truth.Levels[0][Band]) + std::abs(Got.Levels[1][Band] - Truth.Levels[1][Band]));
		}
		++Errors.NumDirections;
	}
	// At least 1, so that a set without directions does not divide by zero.
	const double Count = std::max(1, Errors.NumDirections);
	Errors.ItdMicroseconds /= Count;
	for (double& Band : Errors.IldPerOctaveDb)
	{
		Band /= Count;
		// Each band must become a mean over directions before it is added here, because the total
		// is the mean of those band means.
		Errors.IldDb += Band / OctaveBandCentres.size();
	}
	for (double& Band : Errors.SpectrumPerBandDb)
	{
		Band /= Count;
		Errors.SpectrumDb += Band / NumThirdOctaveBands;
	}
	return Errors;
}
