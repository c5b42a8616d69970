/*
 * Measures how a decoder renders a point source: a unit impulse is encoded from one of the set's
 * directions, run through a binaural renderer, and returned as both ears' responses with the
 * latency cut off.
 */
#include "AmbisonicsFormat.h"
#include "BinauralQuality.h"
#include "BinauralRenderer.h"
#include "SphericalHarmonicCalculator.h"

#include <memory>
#include <numbers>
#include <stdexcept>

FPointSourceRenderer MakeDecoderPointSourceRenderer(const FHrtfSet& Set, const FBinauralFilters& Filters)
{
	constexpr int32 Partition = 256;
	auto Renderer = std::make_shared<FBinauralRenderer>();
	std::string Error;
	if (!Renderer->Prepare(Filters, Partition, Error))
	{
		throw std::invalid_argument(Error);
	}
	// The set is held by reference and must outlive the returned function. Copies of that function
	// share one renderer, so their calls must not overlap.
	return [&Set, Renderer](int32 Direction)
	{
		const int32 NumChannels = Renderer->GetNumChannels();
		const int32 NumFrames = Renderer->GetLatencyFrames() + Set.NumTaps * 2 + Partition;
		float Gains[SoundFieldRendering::MaxAmbisonicChannels];
		FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(Renderer->GetOrder(),
			Set.Directions[Direction].Azimuth * (std::numbers::pi_v<float> / 180.0f),
			Set.Directions[Direction].Elevation * (std::numbers::pi_v<float> / 180.0f), Gains);
		std::vector<float> Input(static_cast<std::size_t>(NumFrames) * NumChannels, 0.0f);
		// Only frame 0 carries the gains, so the output is an impulse response.
		std::copy(Gains, Gains + NumChannels, Input.begin());
		std::vector<float> Output(2 * static_cast<std::size_t>(NumFrames));
		// Keeps the previous direction's tail out of this one.
		Renderer->Reset();
		Renderer->Process(Input.data(), Output.data(), NumFrames);
		FEarResponses Responses;
		for (int32 Frame = Renderer->GetLatencyFrames(); Frame < NumFrames; ++Frame)
		{
			Responses.Left.push_back(Output[2 * Frame]);
			Responses.Right.push_back(Output[2 * Frame + 1]);
		}
		return Responses;
	};
}
