// Rotation at orders 1 to 3 with the peer, libspatialaudio, beside our "rotate-order<N>/steady/…"
// cases: its CAmbisonicProcessor's rotation of one order alone (ProcessOrder<N>_3D, which Process
// follows with shelf filters at orders above 1), the orientation set once, every block copied in
// (its rotation works in place on planar channels) and rotated.
//
// Its cost only: at orders 2 and 3 its rotation is not a rotation. Before the benchmarks run,
// each order's matrix is read off by rotating unit signals and printed on stderr beside the exact
// rotation of the same yaw (FAmbisonicsRotationMatrix, either sense of the yaw, the better one
// taken): the largest miss of an output sample, the largest length of a rotated unit signal and
// how far the matrix is from orthogonal.
#include "AmbisonicsFormat.h"
#include "AmbisonicsRotation.h"
#include "BenchmarkSupport.h"

#include <AmbisonicBase.h>
#include <AmbisonicZoomer.h>
#include <BFormat.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The processor's rotation of each order is private; Process adds its shelf filters.
#define private public
#include <AmbisonicProcessor.h>
#undef private

namespace
{
	constexpr float Yaw = 0.5f, Pitch = -0.35f, Roll = 0.17f;

	void RotateByOrder(CAmbisonicProcessor& Processor, int Order, CBFormat& Field, int NumFrames)
	{
		if (Order == 1)
		{
			Processor.ProcessOrder1_3D(&Field, NumFrames);
		}
		else if (Order == 2)
		{
			Processor.ProcessOrder2_3D(&Field, NumFrames);
		}
		else
		{
			Processor.ProcessOrder3_3D(&Field, NumFrames);
		}
	}

	void RotatePeer(benchmark::State& State, int Order, int NumFrames)
	{
		const int NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		std::vector<std::vector<float>> Channels;
		for (int Channel = 0; Channel < NumChannels; ++Channel)
		{
			Channels.push_back(Bench::RandomSamples(NumFrames, 31 + Channel));
		}
		CBFormat Field;
		Field.Configure(Order, true, NumFrames);
		CAmbisonicProcessor Processor;
		Processor.Configure(Order, true, NumFrames, 0);
		Processor.SetOrientation(Orientation(Yaw, Pitch, Roll));
		Processor.Refresh();
		for (auto _ : State)
		{
			for (int Channel = 0; Channel < NumChannels; ++Channel)
			{
				Field.InsertStream(Channels[Channel].data(), Channel, NumFrames);
			}
			RotateByOrder(Processor, Order, Field, NumFrames);
			benchmark::DoNotOptimize(&Field);
			benchmark::ClobberMemory();
		}
	}

	// Column c of the peer's matrix: what it makes of a unit signal in channel c.
	std::vector<std::vector<float>> PeerMatrix(int Order, float YawRadians)
	{
		const int NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		CBFormat Field;
		Field.Configure(Order, true, NumChannels);
		for (int Channel = 0; Channel < NumChannels; ++Channel)
		{
			std::vector<float> Samples(NumChannels, 0.0f);
			Samples[Channel] = 1.0f; // frame c: a unit signal in channel c
			Field.InsertStream(Samples.data(), Channel, NumChannels);
		}
		CAmbisonicProcessor Processor;
		Processor.Configure(Order, true, NumChannels, 0);
		Processor.SetOrientation(Orientation(YawRadians, 0.0f, 0.0f));
		Processor.Refresh();
		RotateByOrder(Processor, Order, Field, NumChannels);
		std::vector<std::vector<float>> Columns(NumChannels, std::vector<float>(NumChannels));
		for (int Channel = 0; Channel < NumChannels; ++Channel)
		{
			std::vector<float> Samples(NumChannels);
			Field.ExtractStream(Samples.data(), Channel, NumChannels);
			for (int Frame = 0; Frame < NumChannels; ++Frame)
			{
				Columns[Frame][Channel] = Samples[Frame];
			}
		}
		return Columns;
	}

	void ReportPeerAccuracy()
	{
		const float YawRadians = 0.5f;
		for (int Order = 1; Order <= 3; ++Order)
		{
			const int NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
			const auto Peer = PeerMatrix(Order, YawRadians);
			double BestMiss = INFINITY;
			for (const double Sense : {1.0, -1.0})
			{
				const double Half = 0.5 * Sense * YawRadians;
				FAmbisonicsRotationMatrix Exact;
				Exact.Set(Vy::Math::TQuat<double>(0.0, 0.0, std::sin(Half), std::cos(Half)), Order);
				double Miss = 0.0;
				for (int Column = 0; Column < NumChannels; ++Column)
				{
					for (int Row = 0; Row < NumChannels; ++Row)
					{
						Miss = std::max(Miss, std::abs(Peer[Column][Row] - Exact.Get(Row, Column)));
					}
				}
				BestMiss = std::min(BestMiss, Miss);
			}
			double Gain = 0.0;
			for (int Column = 0; Column < NumChannels; ++Column)
			{
				double Squares = 0.0;
				for (const float Value : Peer[Column])
				{
					Squares += double(Value) * Value;
				}
				Gain = std::max(Gain, std::sqrt(Squares));
			}
			// How far its matrix is from orthogonal: the largest element of P^T P - I.
			double Skew = 0.0;
			for (int A = 0; A < NumChannels; ++A)
			{
				for (int B = 0; B < NumChannels; ++B)
				{
					double Dot = 0.0;
					for (int Row = 0; Row < NumChannels; ++Row)
					{
						Dot += double(Peer[A][Row]) * Peer[B][Row];
					}
					Skew = std::max(Skew, std::abs(Dot - (A == B ? 1.0 : 0.0)));
				}
			}
			std::fprintf(stderr,
				"peer rotation, order %d, a yaw of %.2f rad: largest miss of a sample %.3g, largest length of a "
				"rotated unit signal %.3g, largest element of P^T P - I %.3g (a rotation: 0, 1 and 0)\n",
				Order, YawRadians, BestMiss, Gain, Skew);
		}
	}

	void RegisterPeerAmbisonicsRotationBenchmarks()
	{
		ReportPeerAccuracy();
		for (int Order = 1; Order <= 3; ++Order)
		{
			for (int NumFrames : Bench::BlockSizes)
			{
				Bench::Register("rotate-order" + std::to_string(Order) + "/steady/block" + std::to_string(NumFrames),
					Bench::EVariant::Peer, NumFrames,
					[Order, NumFrames](benchmark::State& State) { RotatePeer(State, Order, NumFrames); });
			}
		}
	}

	const Bench::FRegistrar Registrar(&RegisterPeerAmbisonicsRotationBenchmarks);
}
