// The binaural renderer with the KEMAR set at 48 kHz (magnitude least squares, 1024-tap filters),
// orders 1, 3 and 5, partitions as long as the blocks; and the two real FFTs the renderer could
// use at its 512-point size, KissFFT (the one it uses) and libavutil's.
#include "BenchmarkSupport.h"
#include "BinauralRenderer.h"

#include <kiss_fftr.h>
extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <cmath>
#include <complex>
#include <map>
#include <memory>

namespace
{
	// Times the rendering of one block to two ears, and a forward and inverse transform pair in
	// each of two libraries. Registration before main only stores the bodies. The first render
	// loads the HRTF set, and the first render of an order designs its filters; both are kept for
	// the process and made before the timed loop starts. The transform cases use none of this and
	// set up their own buffers.
	const FHrtfSet& Kemar()
	{
		// The lambda runs once, at the first call. If loading fails, the reason goes to stderr and
		// later calls return the same set without another attempt.
		static const FHrtfSet Set = [] {
			FHrtfSet Loaded;
			std::string Error;
			if (!LoadSofaHrtfSet(DefaultSofaPath, 48000, Loaded, Error))
			{
				std::fprintf(stderr, "%s\n", Error.c_str());
			}
			return Loaded;
		}();
		return Set;
	}

	// Designs an order at its first request and returns the kept result afterwards, since the
	// benchmark library may call a body several times to settle its iteration count. References
	// into a std::map stay valid as other orders are added.
	const FBinauralFilters& Filters(int32 Order)
	{
		static std::map<int32, FBinauralFilters> Designed;
		if (!Designed.contains(Order))
		{
			FBinauralDesignOptions Options;
			Options.Order = Order;
			std::string Error;
			DesignBinauralFilters(Kemar(), Options, Designed[Order], Error);
		}
		return Designed[Order];
	}

	// With bTurning, the head turns on by 3° about the vertical in every block (560°/s at 256
	// frames and 48 kHz), the field turned frame by frame.
	void Render(benchmark::State& State, int32 Order, int32 NumFrames, bool bTurning = false)
	{
		FBinauralRenderer Renderer;
		std::string Error;
		if (!Renderer.Prepare(Filters(Order), NumFrames, Error))
		{
			State.SkipWithError(Error.c_str());
			return;
		}
		const std::vector<float> Input = Bench::RandomSamples(NumFrames * Renderer.GetNumChannels(), 5);
		std::vector<float> Output(2 * static_cast<std::size_t>(NumFrames));
		double Degrees = 0.0;
		for (auto _ : State)
		{
			if (bTurning)
			{
				Degrees = std::fmod(Degrees + 3.0, 720.0);
				const double Half = Degrees * 3.14159265358979323846 / 360.0;
				Renderer.SetHeadOrientation(Vy::Math::TQuat<double>(0.0, 0.0, std::sin(Half), std::cos(Half)));
			}
			Renderer.Process(Input.data(), Output.data(), NumFrames);
			benchmark::DoNotOptimize(Output.data());
			benchmark::ClobberMemory();
		}
	}

	constexpr int FftSize = 512;

	void FftKiss(benchmark::State& State)
	{
		kiss_fftr_cfg Forward = kiss_fftr_alloc(FftSize, 0, nullptr, nullptr);
		kiss_fftr_cfg Inverse = kiss_fftr_alloc(FftSize, 1, nullptr, nullptr);
		std::vector<float> Time = Bench::RandomSamples(FftSize, 3);
		// The spectrum of 512 real samples is fixed by bins 0 to 256, hence 257.
		std::vector<kiss_fft_cpx> Bins(FftSize / 2 + 1);
		for (auto _ : State)
		{
			kiss_fftr(Forward, Time.data(), Bins.data());
			kiss_fftri(Inverse, Bins.data(), Time.data());
			benchmark::DoNotOptimize(Time.data());
		}
		kiss_fftr_free(Forward);
		kiss_fftr_free(Inverse);
	}

	void FftAvutil(benchmark::State& State)
	{
		AVTXContext* Forward = nullptr;
		AVTXContext* Inverse = nullptr;
		av_tx_fn ForwardFn = nullptr;
		av_tx_fn InverseFn = nullptr;
		const float Scale = 1.0f;
		av_tx_init(&Forward, &ForwardFn, AV_TX_FLOAT_RDFT, 0, FftSize, &Scale, 0);
		av_tx_init(&Inverse, &InverseFn, AV_TX_FLOAT_RDFT, 1, FftSize, &Scale, 0);
		// libavutil's transforms want their buffers aligned for its vector code.
		float* Time = static_cast<float*>(av_malloc(sizeof(float) * (FftSize + 2)));
		AVComplexFloat* Bins = static_cast<AVComplexFloat*>(av_malloc(sizeof(AVComplexFloat) * (FftSize / 2 + 1)));
		const std::vector<float> Samples = Bench::RandomSamples(FftSize, 3);
		std::copy(Samples.begin(), Samples.end(), Time);
		for (auto _ : State)
		{
			// The stride is in bytes and follows the input: real samples going forward, complex
			// bins coming back.
			ForwardFn(Forward, Bins, Time, sizeof(float));
			InverseFn(Inverse, Time, Bins, sizeof(AVComplexFloat));
			benchmark::DoNotOptimize(Time);
		}
		av_free(Time);
		av_free(Bins);
		av_tx_uninit(&Forward);
		av_tx_uninit(&Inverse);
	}

	void RegisterBinauralBenchmarks()
	{
		for (const int32 Order : {1, 3, 5})
		{
			for (const int NumFrames : Bench::BlockSizes)
			{
				Bench::Register("binaural/order" + std::to_string(Order) + "/block" + std::to_string(NumFrames),
					Bench::EVariant::Kernel, NumFrames,
					[Order, NumFrames](benchmark::State& State) { Render(State, Order, NumFrames); });
			}
			Bench::Register("binaural/order" + std::to_string(Order) + "/turning/block256", Bench::EVariant::Kernel, 256,
				[Order](benchmark::State& State) { Render(State, Order, 256, true); });
		}
		// One forward and one inverse transform per iteration; frames/s count the 256 frames of
		// one partition they serve.
		Bench::Register("real-fft-512/kissfft", Bench::EVariant::Kernel, FftSize / 2, FftKiss);
		Bench::Register("real-fft-512/avutil", Bench::EVariant::Kernel, FftSize / 2, FftAvutil);
	}

	const Bench::FRegistrar Registrar(&RegisterBinauralBenchmarks);
}
