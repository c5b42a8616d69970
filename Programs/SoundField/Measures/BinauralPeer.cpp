// libspatialaudio's binaural path: its encoder places the source, its binauralizer decodes to
// virtual speakers, each convolved with the HRIR of its direction from the SOFA file.
#include "BinauralPeer.h"

#include <AmbisonicBinauralizer.h>
#include <AmbisonicEncoder.h>
#include <BFormat.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <numbers>

namespace
{
	// libspatialaudio's binauralizer says on standard output which virtual speakers it takes
	// ("Getting first order cube"), where the program's tables go: while one lives, standard
	// output goes to /dev/null.
	class FStandardOutputSilenced
	{
	public:
		FStandardOutputSilenced()
		{
			std::fflush(stdout);
			std::cout.flush();
			Saved = dup(STDOUT_FILENO);
			const int Null = open("/dev/null", O_WRONLY | O_CLOEXEC);
			if (Saved >= 0 && Null >= 0)
			{
				dup2(Null, STDOUT_FILENO);
			}
			if (Null >= 0)
			{
				close(Null);
			}
		}
		~FStandardOutputSilenced()
		{
			std::fflush(stdout);
			std::cout.flush();
			if (Saved >= 0)
			{
				dup2(Saved, STDOUT_FILENO);
				close(Saved);
			}
		}
		FStandardOutputSilenced(const FStandardOutputSilenced&) = delete;
		FStandardOutputSilenced& operator=(const FStandardOutputSilenced&) = delete;

	private:
		int Saved = -1;
	};
}

FPointSourceRenderer MakePeerPointSourceRenderer(
	const FHrtfSet& Set, int32 Order, const std::string& SofaPath, std::string& OutError)
{
	constexpr unsigned BlockFrames = 256;
	struct FPeer
	{
		CAmbisonicBinauralizer Binauralizer;
		CAmbisonicEncoder Encoder;
		CBFormat Field;
		unsigned TailFrames = 0;
	};
	auto Peer = std::make_shared<FPeer>();
	bool bConfigured = false;
	{
		const FStandardOutputSilenced Silenced;
		bConfigured = Peer->Binauralizer.Configure(Order, true, Set.SampleRate, BlockFrames, Peer->TailFrames, SofaPath);
	}
	if (!bConfigured || !Peer->Encoder.Configure(Order, true, 0) || !Peer->Field.Configure(Order, true, BlockFrames))
	{
		OutError = "libspatialaudio's binauralizer refuses order " + std::to_string(Order) + " with " + SofaPath;
		return {};
	}
	return [&Set, Peer](int32 Direction)
	{
		// The peer's azimuth grows counter-clockwise too, in radians.
		Peer->Encoder.SetPosition(PolarPoint{Set.Directions[Direction].Azimuth * (std::numbers::pi_v<float> / 180.0f),
			Set.Directions[Direction].Elevation * (std::numbers::pi_v<float> / 180.0f), 1.0f});
		Peer->Encoder.Refresh();
		Peer->Binauralizer.Reset();
		const unsigned NumBlocks = (Peer->TailFrames + 2 * Set.NumTaps) / BlockFrames + 2;
		std::vector<float> Source(BlockFrames, 0.0f);
		std::vector<float> Ears[2] = {std::vector<float>(BlockFrames), std::vector<float>(BlockFrames)};
		float* EarPointers[2] = {Ears[0].data(), Ears[1].data()};
		FEarResponses Responses;
		for (unsigned Block = 0; Block < NumBlocks; ++Block)
		{
			Source[0] = Block == 0 ? 1.0f : 0.0f;
			Peer->Encoder.Process(Source.data(), BlockFrames, &Peer->Field);
			Peer->Binauralizer.Process(&Peer->Field, EarPointers);
			Responses.Left.insert(Responses.Left.end(), Ears[0].begin(), Ears[0].end());
			Responses.Right.insert(Responses.Right.end(), Ears[1].begin(), Ears[1].end());
		}
		return Responses;
	};
}
