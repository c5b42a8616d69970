// Many moving point sources into one bus: the source mixer (gains gliding, recomputed every
// block as the sources move) beside the plain loop of the same sum, the module's bed encoder
// called once per source plus the sum, and the air and near-field filters run side by side.
// The peer (libspatialaudio) is in PeerSourceMixerBenchmarks.cpp under the same case names.
#include "AmbisonicsFormat.h"
#include "AmbisonicsSourceMixer.h"
#include "BenchmarkSupport.h"
#include "Kernels/KernelLevel.h"
#include "Kernels/KernelTable.h"
#include "SoundFieldEncoder.h"
#include "SphericalHarmonicCalculator.h"
#include "SourceMixerBenchmarks.h"

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace SourceBench
{
	FSourceScene::FSourceScene(int32 InNumSources, int32 InOrder, int32 InNumFrames)
		: NumSources(InNumSources), Order(InOrder), NumFrames(InNumFrames), NumChannels(SoundFieldRendering::NumChannelsOfOrder(InOrder))
	{
		// One run of samples from a fixed seed, cut into consecutive pieces: at 512 frames, source
		// 2 gets samples 1024 to 1535. Scenes of the same size therefore carry the same signals,
		// for the peer as well.
		const std::vector<float> All = Bench::RandomSamples(size_t(NumSources) * NumFrames, 23);
		Samples.assign(NumSources, std::vector<float>(NumFrames));
		for (int32 Source = 0; Source < NumSources; ++Source)
		{
			std::copy(All.begin() + size_t(Source) * NumFrames, All.begin() + size_t(Source + 1) * NumFrames, Samples[Source].begin());
		}
		// Zeroed only here. MixPlain and BedEncoderPerSource add to it block after block, so it
		// holds a running sum, not the mix of one block.
		Bus.assign(size_t(NumFrames) * NumChannels, 0.0f);
	}

	float FSourceScene::Azimuth(int32 Source, int64 Block) const
	{
		// Steps of 137 degrees spread the sources round the circle, and the turn repeats after 720
		// blocks. Source 3 starts at 411 % 360 = 51 and is at 56 in block 10. The sum is not
		// wrapped and can reach 718.5.
		return float(Source * 137 % 360) + 0.5f * float(Block % 720); // every source turning
	}

	float FSourceScene::Elevation(int32 Source) const
	{
		// Whole degrees from -60 to 59: source 3 gives 159 % 120 - 60 = -21.
		return float(Source * 53 % 120) - 60.0f;
	}
}

namespace
{
	using SourceBench::FSourceScene;
	using namespace SoundFieldRendering;

	// Shared by MixKernel and MixPlain so that both weigh distance alike; everything but the curve
	// keeps its default.
	FAmbisonicsDistanceModel PointModel()
	{
		FAmbisonicsDistanceModel Model;
		Model.Curve = EAmbisonicsDistanceCurve::Inverse;
		return Model;
	}

	void MixKernel(benchmark::State& State, FSourceScene& Scene)
	{
		FAmbisonicsSourceMixer Mixer;
		// Prepared once, before the timing, for the largest block the scene will pass.
		Mixer.Prepare(Scene.NumSources, Scene.Order, Scene.NumFrames, 48000.0f, PointModel());
		std::vector<FAmbisonicsSourceBlock> Blocks(Scene.NumSources);
		for (int32 Source = 0; Source < Scene.NumSources; ++Source)
		{
			// Each source keeps its slot, samples, elevation and distance for the whole run; only
			// the azimuth is rewritten per block.
			Blocks[Source].Slot = Source;
			Blocks[Source].Samples = Scene.Samples[Source].data();
			Blocks[Source].Parameters.Direction.Elevation = Scene.Elevation(Source);
			Blocks[Source].Parameters.Distance = 1.0f + 0.1f * Source;
		}
		int64 Block = 0;
		for (auto _ : State)
		{
			for (int32 Source = 0; Source < Scene.NumSources; ++Source)
			{
				Blocks[Source].Parameters.Direction.Azimuth = Scene.Azimuth(Source, Block);
			}
			Mixer.Mix(Blocks.data(), Scene.NumSources, Scene.NumFrames, Scene.Bus.data());
			benchmark::DoNotOptimize(Scene.Bus.data());
			benchmark::ClobberMemory();
			++Block;
		}
		// The rate counter multiplies this by the iterations and divides by the time. At 256
		// sources, 512 frames and order 5, with 36 channels, one iteration counts 4718592.
		State.counters["sample·source·channel/s"] = benchmark::Counter(
			double(Scene.NumFrames) * Scene.NumSources * Scene.NumChannels, benchmark::Counter::kIsIterationInvariantRate);
	}

	// The same glide as plain loops: the gains of each source worked out as the mixer does, then
	// Bus[f][c] += x·(1 − t)·G0 + x·t·G1 one sample at a time.
	void MixPlain(benchmark::State& State, FSourceScene& Scene)
	{
		const int32 N = Scene.NumChannels;
		// Last starts at zero, so every source fades in from silence over the first block.
		std::vector<float> Last(size_t(Scene.NumSources) * N, 0.0f), Next(size_t(Scene.NumSources) * N);
		std::vector<float> Times(Scene.NumFrames), Rest(Scene.NumFrames);
		for (int32 Frame = 0; Frame < Scene.NumFrames; ++Frame)
		{
			// Runs from exactly 0 at the first frame to exactly 1 at the last, hence the division
			// by one less than the frame count; a block needs at least two frames. Rest is divided
			// on its own instead of being taken as 1 - Times, so each value is rounded to float
			// once from double.
			Times[Frame] = float(double(Frame) / (Scene.NumFrames - 1));
			Rest[Frame] = float(double(Scene.NumFrames - 1 - Frame) / (Scene.NumFrames - 1));
		}
		int64 Block = 0;
		for (auto _ : State)
		{
			for (int32 Source = 0; Source < Scene.NumSources; ++Source)
			{
				float* Gains = Next.data() + size_t(Source) * N;
				// Negated because the scene's azimuths grow clockwise and the calculator is given
				// counter-clockwise ones.
				const float AzimuthArg = -Scene.Azimuth(Source, Block) * DegreesToRadians;
				const float ElevationArg = Scene.Elevation(Source) * DegreesToRadians;
				FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(Scene.Order, AzimuthArg, ElevationArg, Gains);
				const float Scale = ComputeDistanceGain(PointModel(), 1.0f + 0.1f * Source);
				const float* X = Scene.Samples[Source].data();
				const float* G0 = Last.data() + size_t(Source) * N;
				for (int32 Frame = 0; Frame < Scene.NumFrames; ++Frame)
				{
					const float A = X[Frame] * Rest[Frame];
					const float B = X[Frame] * Times[Frame];
					float* Out = Scene.Bus.data() + size_t(Frame) * N;
					for (int32 Channel = 0; Channel < N; ++Channel)
					{
						Out[Channel] = Out[Channel] + (A * G0[Channel] + B * (Gains[Channel] * Scale));
					}
				}
			}
			std::swap(Last, Next);
			benchmark::DoNotOptimize(Scene.Bus.data());
			benchmark::ClobberMemory();
			++Block;
		}
		State.counters["sample·source·channel/s"] = benchmark::Counter(
			double(Scene.NumFrames) * Scene.NumSources * Scene.NumChannels, benchmark::Counter::kIsIterationInvariantRate);
	}

	// The module's bed encoder, once per source (a one-speaker bed at the source's direction),
	// each packet added into the bus.
	void BedEncoderPerSource(benchmark::State& State, FSourceScene& Scene)
	{
		FSoundFieldEncoder Encoder;
		FAmbisonicsSoundfieldSettings Settings;
		Settings.Order = Scene.Order;
		// Copied into aligned buffers before the timing, so that the loop measures encoding and
		// summing and not this copy.
		std::vector<AlignedFloatBuffer> Inputs(Scene.NumSources);
		for (int32 Source = 0; Source < Scene.NumSources; ++Source)
		{
			Inputs[Source].Append(Scene.Samples[Source].data(), Scene.NumFrames);
		}
		TArray<FSpeakerPositionInfo> Layout;
		Layout.Add({0, 0.0f, 0.0f, 1.0f});
		FSoundfieldSpeakerPositionalData Positions;
		Positions.NumChannels = 1;
		// Positions points at Layout, so the direction written for each source below is what the
		// next encode reads. Layout must outlive it.
		Positions.ChannelPositions = &Layout;
		FAmbisonicsSoundfieldBuffer Packet;
		int64 Block = 0;
		for (auto _ : State)
		{
			for (int32 Source = 0; Source < Scene.NumSources; ++Source)
			{
				Layout[0].Azimuth = Scene.Azimuth(Source, Block);
				Layout[0].Elevation = Scene.Elevation(Source);
				Encoder.EncodeAudioDirectlyFromOutputPositions(Inputs[Source], Positions, Settings, Packet);
				const float* In = Packet.AudioBuffer.GetData();
				float* Out = Scene.Bus.data();
				// The whole bus is added, frames times channels, so the packet must hold at least
				// that many samples.
				const size_t Count = Scene.Bus.size();
				for (size_t Index = 0; Index < Count; ++Index)
				{
					Out[Index] += In[Index];
				}
			}
			benchmark::DoNotOptimize(Scene.Bus.data());
			benchmark::ClobberMemory();
			++Block;
		}
		State.counters["sample·source·channel/s"] = benchmark::Counter(
			double(Scene.NumFrames) * Scene.NumSources * Scene.NumChannels, benchmark::Counter::kIsIterationInvariantRate);
	}

	// The air sections and the near-field sections of degrees 1 to 3 over every source, side by
	// side (the mixer's filter passes), with coefficients of a source at 5 m against 2 m.
	struct FFilterBank
	{
		explicit FFilterBank(int32 InNumSources, int32 InNumFrames) : NumSources(InNumSources), NumFrames(InNumFrames)
		{
			Staged = Bench::RandomSamples(size_t(NumSources) * NumFrames, 5);
			AirOut.assign(Staged.size(), 0.0f);
			NearOut.assign(Staged.size(), 0.0f);
			AirCoefficients.assign(size_t(2) * 5 * NumSources, 0.0f);
			AirState.assign(size_t(2) * 2 * NumSources, 0.0f);
			for (int32 Degree = 1; Degree <= 3; ++Degree)
			{
				// A degree needs (Degree + 1) / 2 sections, so degrees 1 and 2 take one and degree
				// 3 takes two. The arrays have room for three, and the rest stays zero.
				FNearFieldSections Sections;
				DesignNearFieldSections(Degree, 5.0, 2.0, 48000.0, Sections);
				NearCoefficients[Degree].assign(size_t(3) * 5 * NumSources, 0.0f);
				NearState[Degree].assign(size_t(3) * 2 * NumSources, 0.0f);
				for (int32 Section = 0; Section < Sections.NumSections; ++Section)
				{
					const FFilterSection& S = Sections.Sections[Section];
					const float Values[5] = {S.B0, S.B1, S.B2, S.A1, S.A2};
					for (int32 K = 0; K < 5; ++K)
					{
						// Every source gets the same value, but it is stored once per source
						// because the filters read a coefficient for each lane. With 256 sources,
						// A1 of section 1 fills the 256 floats from (5 + 3) × 256 = 2048.
						std::fill_n(NearCoefficients[Degree].data() + (size_t(Section) * 5 + K) * NumSources, NumSources, Values[K]);
					}
				}
			}
			// Two low-pass sections, as the air table gives for tens of metres.
			const float Air[2][5] = {{0.1f, 0.0f, 0.0f, -1.2f, 0.3f}, {0.5f, 0.0f, 0.0f, -0.6f, 0.1f}};
			// Both sections pass a constant signal unchanged, their gain at zero frequency being
			// B0 / (1 + A1 + A2): 0.1 / 0.1 and 0.5 / 0.5.
			for (int32 Section = 0; Section < 2; ++Section)
			{
				for (int32 K = 0; K < 5; ++K)
				{
					std::fill_n(AirCoefficients.data() + (size_t(Section) * 5 + K) * NumSources, NumSources, Air[Section][K]);
				}
			}
		}

		int32 NumSources;
		int32 NumFrames;
		std::vector<float> Staged, AirOut, NearOut, AirCoefficients, AirState;
		// Indexed by degree, so entry 0 stays empty.
		std::vector<float> NearCoefficients[4], NearState[4];
	};

	void FiltersKernel(benchmark::State& State, FFilterBank& Bank)
	{
		const FKernelTable& Kernels = GetKernels();
		const int32 S = Bank.NumSources;
		for (auto _ : State)
		{
			Kernels.FilterLanes(Bank.NumFrames, S, S, 2, Bank.AirCoefficients.data(), Bank.AirState.data(),
				Bank.Staged.data(), S, Bank.AirOut.data(), S);
			// Each degree filters the same AirOut, so the air pass must come first. All three
			// write to NearOut, which ends up with degree 3.
			for (int32 Degree = 1; Degree <= 3; ++Degree)
			{
				Kernels.FilterLanes(Bank.NumFrames, S, S, (Degree + 1) / 2, Bank.NearCoefficients[Degree].data(),
					Bank.NearState[Degree].data(), Bank.AirOut.data(), S, Bank.NearOut.data(), S);
			}
			benchmark::DoNotOptimize(Bank.NearOut.data());
			benchmark::ClobberMemory();
		}
		State.counters["sample·source/s"] =
			benchmark::Counter(double(Bank.NumFrames) * S, benchmark::Counter::kIsIterationInvariantRate);
	}

	// The same sections one source at a time, each section over the block before the next.
	void FiltersPlain(benchmark::State& State, FFilterBank& Bank)
	{
		const int32 S = Bank.NumSources;
		// Takes one source through the block, each sample passing all its sections before the next
		// sample is read. Neighbouring values of one source are S floats apart, so K[0], K[S],
		// K[2S], K[3S] and K[4S] are B0, B1, B2, A1 and A2.
		auto Run = [&](int32 NumSections, const float* C, float* St, const float* In, float* Out) {
			for (int32 Lane = 0; Lane < S; ++Lane)
			{
				for (int32 Frame = 0; Frame < Bank.NumFrames; ++Frame)
				{
					float X = In[size_t(Frame) * S + Lane];
					for (int32 Section = 0; Section < NumSections; ++Section)
					{
						const float* K = C + size_t(Section) * 5 * S + Lane;
						float* Z = St + size_t(Section) * 2 * S + Lane;
						const float Y = K[0] * X + Z[0];
						// Reads the old Z[S], so it must come before the line that replaces it.
						// From zero state, an input of 1 to the first air section gives Y = 0.1,
						// then Z[0] = 0.12 and Z[S] = -0.03; a following 0 gives 0.12.
						Z[0] = (K[S] * X - K[3 * S] * Y) + Z[S];
						Z[S] = K[2 * S] * X - K[4 * S] * Y;
						X = Y;
					}
					Out[size_t(Frame) * S + Lane] = X;
				}
			}
		};
		for (auto _ : State)
		{
			Run(2, Bank.AirCoefficients.data(), Bank.AirState.data(), Bank.Staged.data(), Bank.AirOut.data());
			for (int32 Degree = 1; Degree <= 3; ++Degree)
			{
				Run((Degree + 1) / 2, Bank.NearCoefficients[Degree].data(), Bank.NearState[Degree].data(), Bank.AirOut.data(),
					Bank.NearOut.data());
			}
			benchmark::DoNotOptimize(Bank.NearOut.data());
			benchmark::ClobberMemory();
		}
		State.counters["sample·source/s"] =
			benchmark::Counter(double(Bank.NumFrames) * S, benchmark::Counter::kIsIterationInvariantRate);
	}

	void RegisterSourceMixerBenchmarks()
	{
		using Bench::EVariant;
		for (const auto& [NumSources, Order, NumFrames] :
			{std::tuple{64, 3, 512}, std::tuple{256, 3, 512}, std::tuple{64, 5, 512}, std::tuple{256, 5, 512},
				std::tuple{256, 3, 256}})
		{
			// The variants of a case share one scene, and so the same samples and the same bus.
			const auto Scene = std::make_shared<FSourceScene>(NumSources, Order, NumFrames);
			const std::string Name = SourceBench::CaseName(NumSources, Order, NumFrames);
			Bench::Register(Name, EVariant::Kernel, NumFrames, [Scene](benchmark::State& State) { MixKernel(State, *Scene); });
			Bench::Register(Name, EVariant::Plain, NumFrames, [Scene](benchmark::State& State) { MixPlain(State, *Scene); });
			// Swaps the part of the name before the first slash for this prefix and keeps the
			// rest, so the case can still be matched by its sizes.
			Bench::Register("bed-encoder-per-source/" + Name.substr(Name.find('/') + 1), EVariant::Kernel, NumFrames,
				[Scene](benchmark::State& State) { BedEncoderPerSource(State, *Scene); });
		}
		// Both variants use this bank, and the filter state carries on from block to block and
		// from one run to the next.
		const auto Bank = std::make_shared<FFilterBank>(256, 256);
		const std::string Name = "source-filters-air-nearfield/order3/sources256/block256";
		Bench::Register(Name, EVariant::Kernel, 256, [Bank](benchmark::State& State) { FiltersKernel(State, *Bank); });
		Bench::Register(Name, EVariant::Plain, 256, [Bank](benchmark::State& State) { FiltersPlain(State, *Bank); });
	}

	const Bench::FRegistrar Registrar(&RegisterSourceMixerBenchmarks);
}
