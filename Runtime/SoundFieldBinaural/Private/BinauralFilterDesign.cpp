// Ambisonic-domain binaural decoders fitted to an HRTF set, per frequency bin.
//
// With Y the (directions × channels) matrix of SN3D gains of the measured directions, W their
// quadrature weights and H(k) the measured HRTFs of one ear at bin k, the least-squares decoder is
//   D(k) = (Yᵀ W Y + λ I)⁻¹ Yᵀ W H(k).
// Magnitude least squares (Schörkhuber, Zaunschirm and Höldrich, "Binaural rendering of Ambisonic
// signals via magnitude least squares", DAGA 2018, section 3) keeps that solution below a cutoff
// and above it fits only the magnitudes: the target at bin k takes the measured magnitudes with
// the phases that the decoder of bin k − 1 gives in each direction, and is then solved by the
// same least squares. At high frequencies an order-N field cannot match the interaural phase
// anyway; dropping it lets the few channels spend themselves on the magnitudes, which is what
// the ear hears there.
// The held phase carries no delay of its own, so the fit runs on responses with their common
// delay (the median of their peaks) taken out and puts it back afterwards: the part above the
// cutoff then stays causal and as late as the rest instead of wrapping round to negative times.
#include "BinauralFilterDesign.h"

#include "AmbisonicsFormat.h"
#include "RealFft.h"
#include "SphericalHarmonicCalculator.h"
#include "SphericalQuadrature.h"

#include <Eigen/Dense>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>
#include <set>
#include <tuple>

namespace
{
	constexpr int32 LongestFilter = 1 << 16;

	bool Fail(const std::string& Reason, FBinauralFilters& OutFilters, std::string& OutError)
	{
		OutFilters = FBinauralFilters();
		OutError = "binaural design: " + Reason;
		return false;
	}

	// Directions closer than about 0.01° count as one: their unit vectors rounded to 1e-4.
	int32 CountDistinctDirections(const FHrtfSet& Set)
	{
		std::set<std::tuple<long, long, long>> Seen;
		for (const FCounterClockwiseDegrees& Direction : Set.Directions)
		{
			const double Azimuth = Direction.Azimuth * std::numbers::pi / 180.0;
			const double Elevation = Direction.Elevation * std::numbers::pi / 180.0;
			const auto Round = [](double Value) { return std::lround(Value * 1.0e4); };
			Seen.emplace(Round(std::cos(Elevation) * std::cos(Azimuth)), Round(std::cos(Elevation) * std::sin(Azimuth)),
				Round(std::sin(Elevation)));
		}
		return static_cast<int32>(Seen.size());
	}

	bool AreFinite(const std::vector<float>& Values)
	{
		return std::all_of(Values.begin(), Values.end(), [](float Value) { return std::isfinite(Value); });
	}

	// Gains as the module's encoder computes them: single-precision angles in radians.
	Eigen::MatrixXd ComputeDirectionGains(const FHrtfSet& Set, int32 Order)
	{
		const int32 NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		Eigen::MatrixXd Gains(Set.GetNumDirections(), NumChannels);
		float Row[SoundFieldRendering::MaxAmbisonicChannels];
		for (int32 Direction = 0; Direction < Set.GetNumDirections(); ++Direction)
		{
			const float Azimuth = Set.Directions[Direction].Azimuth * (std::numbers::pi_v<float> / 180.0f);
			const float Elevation = Set.Directions[Direction].Elevation * (std::numbers::pi_v<float> / 180.0f);
			FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(Order, Azimuth, Elevation, Row);
			for (int32 Channel = 0; Channel < NumChannels; ++Channel)
			{
				Gains(Direction, Channel) = Row[Channel];
			}
		}
		return Gains;
	}

	// e^(2πi·Bin·Delay/Size): Delay taps earlier.
	std::complex<double> DelayPhase(int32 Bin, int32 Delay, int32 Size)
	{
		return std::polar(1.0, 2.0 * std::numbers::pi * static_cast<double>(Bin) * Delay / Size);
	}

	// The median over every response of the tap where its magnitude peaks.
	int32 ComputeCommonDelay(const FHrtfSet& Set)
	{
		std::vector<int32> Peaks;
		for (int32 Direction = 0; Direction < Set.GetNumDirections(); ++Direction)
		{
			for (int32 Ear = 0; Ear < 2; ++Ear)
			{
				const float* Response = Set.GetImpulseResponse(Direction, Ear);
				const float* Peak = std::max_element(Response, Response + Set.NumTaps,
					[](float Left, float Right) { return std::abs(Left) < std::abs(Right); });
				Peaks.push_back(static_cast<int32>(Peak - Response));
			}
		}
		std::nth_element(Peaks.begin(), Peaks.begin() + Peaks.size() / 2, Peaks.end());
		return Peaks[Peaks.size() / 2];
	}

	// The spectra of one ear's responses, zero-padded to the FFT's size and advanced by Delay
	// taps: directions × bins.
	Eigen::MatrixXcd ComputeEarSpectra(const FHrtfSet& Set, int32 Ear, const FRealFft& Fft, int32 Delay)
	{
		const int32 NumBins = Fft.GetSize() / 2 + 1;
		Eigen::MatrixXcd Spectra(Set.GetNumDirections(), NumBins);
		std::vector<float> Padded(Fft.GetSize(), 0.0f);
		std::vector<std::complex<float>> Bins(NumBins);
		for (int32 Direction = 0; Direction < Set.GetNumDirections(); ++Direction)
		{
			const float* Response = Set.GetImpulseResponse(Direction, Ear);
			std::copy(Response, Response + Set.NumTaps, Padded.begin());
			Fft.Forward(Padded.data(), Bins.data());
			for (int32 Bin = 0; Bin < NumBins; ++Bin)
			{
				Spectra(Direction, Bin) = std::complex<double>(Bins[Bin]) * DelayPhase(Bin, Delay, Fft.GetSize());
			}
		}
		return Spectra;
	}
}

bool DesignBinauralFilters(
	const FHrtfSet& Set, const FBinauralDesignOptions& Options, FBinauralFilters& OutFilters, std::string& OutError)
{
	if (Options.Order < 1 || Options.Order > SoundFieldRendering::MaxAmbisonicOrder)
	{
		return Fail("order " + std::to_string(Options.Order) + " is outside 1 to 5", OutFilters, OutError);
	}
	if (Set.GetNumDirections() == 0 || Set.NumTaps <= 0 || Set.SampleRate <= 0
		|| Set.Taps.size() != static_cast<std::size_t>(Set.GetNumDirections()) * 2 * Set.NumTaps)
	{
		return Fail("the HRTF set is empty", OutFilters, OutError);
	}
	for (int32 Direction = 0; Direction < Set.GetNumDirections(); ++Direction)
	{
		if (!std::isfinite(Set.Directions[Direction].Azimuth) || !std::isfinite(Set.Directions[Direction].Elevation))
		{
			return Fail("direction " + std::to_string(Direction) + " of the HRTF set is not finite", OutFilters, OutError);
		}
	}
	if (!AreFinite(Set.Taps))
	{
		return Fail("the HRTF set has taps that are not finite", OutFilters, OutError);
	}
	const int32 NumDistinct = CountDistinctDirections(Set);
	const int32 NumChannels = (Options.Order + 1) * (Options.Order + 1);
	if (NumDistinct < NumChannels)
	{
		return Fail("the HRTF set has " + std::to_string(NumDistinct) + " distinct direction" + (NumDistinct == 1 ? "" : "s")
			+ "; order " + std::to_string(Options.Order) + " needs at least " + std::to_string(NumChannels), OutFilters, OutError);
	}
	if (!(Options.CutoffHz >= 0.0f) || !std::isfinite(Options.CutoffHz))
	{
		return Fail("the cutoff must be a frequency of 0 Hz or more", OutFilters, OutError);
	}
	if (Options.NumTaps < 0 || Options.NumTaps > LongestFilter || Set.NumTaps > LongestFilter)
	{
		return Fail("the filter length must lie between 1 and " + std::to_string(LongestFilter), OutFilters, OutError);
	}
	if (!(Options.Regularisation >= 0.0) || !std::isfinite(Options.Regularisation))
	{
		return Fail("the regularisation must be 0 or more", OutFilters, OutError);
	}

	const int32 NumTaps = Options.NumTaps > 0 ? Options.NumTaps : static_cast<int32>(std::bit_ceil(static_cast<uint32>(Set.NumTaps)));
	// Twice the longer of filter and response: the fitted responses wrap around a period of
	// this length, and the second half is where the magnitude fit's spread lands.
	const int32 FftSize = 2 * static_cast<int32>(std::bit_ceil(static_cast<uint32>(std::max(NumTaps, Set.NumTaps))));
	const int32 NumBins = FftSize / 2 + 1;
	FRealFft Fft;
	Fft.Prepare(FftSize);

	const Eigen::MatrixXd Gains = ComputeDirectionGains(Set, Options.Order);
	const std::vector<double> WeightList = ComputeRingQuadratureWeights(Set.Directions);
	const Eigen::Map<const Eigen::VectorXd> Weights(WeightList.data(), static_cast<Eigen::Index>(WeightList.size()));
	const Eigen::MatrixXd WeightedGainsT = Gains.transpose() * Weights.asDiagonal();
	Eigen::MatrixXd Gram = WeightedGainsT * Gains;
	Gram.diagonal().array() += Options.Regularisation * Gram.trace() / NumChannels;
	const Eigen::MatrixXcd Solver = Gram.ldlt().solve(WeightedGainsT).cast<std::complex<double>>();
	const Eigen::MatrixXcd GainsComplex = Gains.cast<std::complex<double>>();

	const int32 FirstMagnitudeBin = Options.Method == EBinauralDesign::MagnitudeLeastSquares
		? std::clamp(static_cast<int32>(std::ceil(Options.CutoffHz * FftSize / Set.SampleRate)), 1, NumBins)
		: NumBins;

	const int32 CommonDelay = FirstMagnitudeBin < NumBins ? ComputeCommonDelay(Set) : 0;

	FBinauralFilters Filters;
	Filters.Order = Options.Order;
	Filters.SampleRate = Set.SampleRate;
	Filters.NumTaps = NumTaps;
	Filters.Taps.assign(static_cast<std::size_t>(2) * NumChannels * NumTaps, 0.0f);
	std::vector<std::complex<float>> Bins(NumBins);
	std::vector<float> Response(FftSize);
	for (int32 Ear = 0; Ear < 2; ++Ear)
	{
		const Eigen::MatrixXcd Spectra = ComputeEarSpectra(Set, Ear, Fft, CommonDelay);
		Eigen::MatrixXcd Decoder(NumChannels, NumBins);
		Decoder.leftCols(FirstMagnitudeBin) = Solver * Spectra.leftCols(FirstMagnitudeBin);
		for (int32 Bin = FirstMagnitudeBin; Bin < NumBins; ++Bin)
		{
			const Eigen::VectorXcd Previous = GainsComplex * Decoder.col(Bin - 1);
			Eigen::VectorXcd Target(Set.GetNumDirections());
			for (int32 Direction = 0; Direction < Set.GetNumDirections(); ++Direction)
			{
				Target(Direction) = std::polar(std::abs(Spectra(Direction, Bin)), std::arg(Previous(Direction)));
			}
			Decoder.col(Bin) = Solver * Target;
		}

		for (int32 Channel = 0; Channel < NumChannels; ++Channel)
		{
			for (int32 Bin = 0; Bin < NumBins; ++Bin)
			{
				Bins[Bin] = std::complex<float>(Decoder(Channel, Bin) * DelayPhase(Bin, -CommonDelay, FftSize));
			}
			// A real response has real bins at 0 and at half the rate.
			Bins[0] = Bins[0].real();
			Bins[NumBins - 1] = Bins[NumBins - 1].real();
			Fft.Inverse(Bins.data(), Response.data());
			float* Filter = Filters.Taps.data() + (static_cast<std::size_t>(Ear) * NumChannels + Channel) * NumTaps;
			const int32 FadeTaps = std::max(1, NumTaps / 8);
			for (int32 Tap = 0; Tap < NumTaps; ++Tap)
			{
				// A half-Hann fade over the last eighth ends what the magnitude fit spread further.
				const int32 IntoFade = Tap - (NumTaps - FadeTaps);
				const float Fade = IntoFade < 0 ? 1.0f
					: 0.5f + 0.5f * std::cos(std::numbers::pi_v<float> * static_cast<float>(IntoFade + 1) / static_cast<float>(FadeTaps));
				Filter[Tap] = Response[Tap] * Fade / static_cast<float>(FftSize);
			}
		}
	}
	if (!AreFinite(Filters.Taps))
	{
		// Finite taps near the largest float overflow in the transforms.
		return Fail("the fitted filters are not finite numbers: the set's taps are too large", OutFilters, OutError);
	}
	OutFilters = std::move(Filters);
	OutError.clear();
	return true;
}
