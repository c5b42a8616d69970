// First-order rotation beside the peer, libspatialaudio, in two forms, each given the orientation
// and refreshed every block (FoaRotationInPlace builds its matrix every call), then rotating the
// block in place, its four channels planar where ours rotates interleaved frames:
//  - "rotate-in-place/…": the peer's processor as its users call it, Process, which rotates and
//    then runs its psychoacoustic shelf filters (an FFT filter per order) over the block: more
//    work than a rotation, so this ratio flatters ours;
//  - "rotate-in-place/peer-rotation-only/…": the peer's first-order rotation alone, without the
//    filters: equal work.
#include "BenchmarkSupport.h"

#include <AmbisonicProcessor.h>
#include <BFormat.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
	// The peer's first-order rotation without the shelf filters is a private member of its
	// processor. An explicit instantiation may name a private member: this one hands it out.
	using FPeerRotation = void (CAmbisonicProcessor::*)(CBFormat*, unsigned);
	FPeerRotation PeerRotationOnly();
	template <FPeerRotation Rotation>
	struct TPeerRotationAccess
	{
		friend FPeerRotation PeerRotationOnly() { return Rotation; }
	};
	template struct TPeerRotationAccess<&CAmbisonicProcessor::ProcessOrder1_3D>;

	// Process (rotation and shelf filters), or the rotation alone.
	void RotatePeer(benchmark::State& State, int NumFrames, bool bRotationOnly)
	{
		CBFormat Field;
		Field.Configure(1, true, NumFrames);
		for (int Channel = 0; Channel < 4; ++Channel)
		{
			std::vector<float> Samples = Bench::RandomSamples(NumFrames, 31 + Channel);
			Field.InsertStream(Samples.data(), Channel, NumFrames);
		}
		CAmbisonicProcessor Processor;
		Processor.Configure(1, true, NumFrames, 0);
		const FPeerRotation Rotate = PeerRotationOnly();
		for (auto _ : State)
		{
			Processor.SetOrientation(Orientation(0.5f, -0.35f, 0.17f));
			Processor.Refresh();
			if (bRotationOnly)
			{
				(Processor.*Rotate)(&Field, NumFrames);
			}
			else
			{
				Processor.Process(&Field, NumFrames);
			}
			benchmark::DoNotOptimize(&Field);
			benchmark::ClobberMemory();
		}
	}

	void RegisterPeerRotationBenchmarks()
	{
		for (int NumFrames : Bench::BlockSizes)
		{
			Bench::Register("rotate-in-place/block" + std::to_string(NumFrames), Bench::EVariant::Peer, NumFrames,
				[NumFrames](benchmark::State& State) { RotatePeer(State, NumFrames, false); });
			Bench::Register("rotate-in-place/peer-rotation-only/block" + std::to_string(NumFrames), Bench::EVariant::Peer,
				NumFrames, [NumFrames](benchmark::State& State) { RotatePeer(State, NumFrames, true); });
		}
	}

	const Bench::FRegistrar Registrar(&RegisterPeerRotationBenchmarks);
}
