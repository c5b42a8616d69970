// Decoding at equal work with the peer, libspatialaudio: orders 1 and 3 (the peer goes up to 3)
// to the rings of 2, 6, 8 and 12 speakers, beside our "decode/…" cases of the same name. The
// peer's decoder is given the speakers' directions and refreshed every block (our decode works
// out its gains every block, for the listener's orientation), then decodes the block; it reads
// planar channels and writes planar speaker feeds, where ours reads and adds interleaved frames.
#include "AmbisonicsFormat.h"
#include "BenchmarkLayouts.h"
#include "BenchmarkSupport.h"

#include <AmbisonicDecoder.h>
#include <BFormat.h>

#include <memory>
#include <numbers>
#include <vector>

namespace
{
	struct FPeerDecodeCase
	{
		FPeerDecodeCase(int InOrder, const Bench::FSpeakerRing& Ring, int InNumFrames)
			: Order(InOrder), NumFrames(InNumFrames), Speakers(Ring.Speakers)
		{
			const int NumAmbiChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
			Field.Configure(Order, true, NumFrames);
			for (int Channel = 0; Channel < NumAmbiChannels; ++Channel)
			{
				std::vector<float> Samples = Bench::RandomSamples(NumFrames, 13 + Channel);
				Field.InsertStream(Samples.data(), Channel, NumFrames);
			}
			Feeds.assign(Speakers.size(), std::vector<float>(NumFrames));
			for (std::vector<float>& Feed : Feeds)
			{
				FeedPointers.push_back(Feed.data());
			}
		}

		int Order;
		int NumFrames;
		std::vector<FSpeakerPositionInfo> Speakers;
		CBFormat Field;
		std::vector<std::vector<float>> Feeds;
		std::vector<float*> FeedPointers;
	};

	void DecodePeer(benchmark::State& State, FPeerDecodeCase& Case)
	{
		constexpr float DegreesToRadians = std::numbers::pi_v<float> / 180.0f;
		const unsigned NumSpeakers = static_cast<unsigned>(Case.Speakers.size());
		CAmbisonicDecoder Decoder;
		Decoder.Configure(Case.Order, true, kAmblib_CustomSpeakerSetUp, NumSpeakers);
		for (auto _ : State)
		{
			for (unsigned Speaker = 0; Speaker < NumSpeakers; ++Speaker)
			{
				// Azimuth counter-clockwise in the peer's convention; the cost is the same.
				Decoder.SetPosition(Speaker, {-Case.Speakers[Speaker].Azimuth * DegreesToRadians,
					Case.Speakers[Speaker].Elevation * DegreesToRadians, 1.0f});
			}
			Decoder.Refresh();
			Decoder.Process(&Case.Field, Case.NumFrames, Case.FeedPointers.data());
			benchmark::DoNotOptimize(Case.FeedPointers.data());
			benchmark::ClobberMemory();
		}
	}

	void RegisterPeerDecodeBenchmarks()
	{
		for (int Order : {1, 3})
		{
			for (const Bench::FSpeakerRing& Ring : Bench::SpeakerRings())
			{
				for (int NumFrames : Bench::BlockSizes)
				{
					const auto Case = std::make_shared<FPeerDecodeCase>(Order, Ring, NumFrames);
					Bench::Register(Bench::DecodeCaseName(Order, Ring, NumFrames), Bench::EVariant::Peer, NumFrames,
						[Case](benchmark::State& State) { DecodePeer(State, *Case); });
				}
			}
		}
	}

	const Bench::FRegistrar Registrar(&RegisterPeerDecodeBenchmarks);
}
