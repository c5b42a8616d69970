#include "InterleavedBiquads.h"

#include <algorithm>
#include <cstring>

// The clones are picked by an ifunc resolver while the library is relocated; under
// ThreadSanitizer that resolver runs instrumented before the sanitizer is set up and crashes,
// so sanitizer builds take the baseline alone (the results are the same: nothing is fused, and
// every lane does its own channel's arithmetic in the same order). Clang (the fuzzers' compiler)
// clones no function templates, and takes the baseline alone too.
#if defined(__SANITIZE_THREAD__) || defined(__clang__)
#define SFR_BIQUAD_CLONES
#else
#define SFR_BIQUAD_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif

namespace
{
	using FEightDoubles = double __attribute__((vector_size(64)));
	using FEightFloats = float __attribute__((vector_size(32)));
	using FFourDoubles = double __attribute__((vector_size(32)));
	using FFourFloats = float __attribute__((vector_size(16)));
	using FOneDouble = double __attribute__((vector_size(8)));
	using FOneFloat = float __attribute__((vector_size(4)));

	// Direct form I for a run of channels held as one vector V (of floats F in the block), the
	// numerator symmetric: the recursion's path from one output to the next is one product and
	// one difference.
	template <typename V, typename F>
	struct TRun
	{
		static constexpr int32 Width = sizeof(V) / sizeof(double);
		V B0, B1, X1, X2, Y1, Y2;

		[[gnu::always_inline]] void Load(const double* Numerators, const double* History, int32 NumChannels, int32 First)
		{
			std::memcpy(&B0, Numerators + First, sizeof(V));
			std::memcpy(&B1, Numerators + NumChannels + First, sizeof(V));
			std::memcpy(&X1, History + First, sizeof(V));
			std::memcpy(&X2, History + NumChannels + First, sizeof(V));
			std::memcpy(&Y1, History + 2 * NumChannels + First, sizeof(V));
			std::memcpy(&Y2, History + 3 * NumChannels + First, sizeof(V));
		}

		[[gnu::always_inline]] void Store(double* History, int32 NumChannels, int32 First) const
		{
			std::memcpy(History + First, &X1, sizeof(V));
			std::memcpy(History + NumChannels + First, &X2, sizeof(V));
			std::memcpy(History + 2 * NumChannels + First, &Y1, sizeof(V));
			std::memcpy(History + 3 * NumChannels + First, &Y2, sizeof(V));
		}

		[[gnu::always_inline]] void Step(V A1, V A2, const float* In, float* Out)
		{
			F Loaded;
			std::memcpy(&Loaded, In, sizeof(F));
			const V Sample = __builtin_convertvector(Loaded, V);
			const V Filtered = B0 * (Sample + X2) + B1 * X1 - A2 * Y2 - A1 * Y1;
			X2 = X1;
			X1 = Sample;
			Y2 = Y1;
			Y1 = Filtered;
			const F Rounded = __builtin_convertvector(Filtered, F);
			std::memcpy(Out, &Rounded, sizeof(F));
		}
	};

	// The channels as runs of eight, then four, then one, each run's history in registers for
	// the whole block.
	template <int32 NumChannels>
	SFR_BIQUAD_CLONES void FilterBlock(
		const double* Numerators, double A1, double A2, double* History, const float* In, float* Out, int32 NumFrames)
	{
		constexpr int32 NumEights = NumChannels / 8;
		constexpr int32 NumFours = (NumChannels % 8) / 4;
		constexpr int32 NumOnes = NumChannels % 4;
		constexpr int32 FirstFour = 8 * NumEights;
		constexpr int32 FirstOne = FirstFour + 4 * NumFours;
		TRun<FEightDoubles, FEightFloats> Eights[NumEights > 0 ? NumEights : 1];
		TRun<FFourDoubles, FFourFloats> Fours[NumFours > 0 ? NumFours : 1];
		TRun<FOneDouble, FOneFloat> Ones[NumOnes > 0 ? NumOnes : 1];
		for (int32 Run = 0; Run < NumEights; ++Run)
		{
			Eights[Run].Load(Numerators, History, NumChannels, 8 * Run);
		}
		for (int32 Run = 0; Run < NumFours; ++Run)
		{
			Fours[Run].Load(Numerators, History, NumChannels, FirstFour + 4 * Run);
		}
		for (int32 Run = 0; Run < NumOnes; ++Run)
		{
			Ones[Run].Load(Numerators, History, NumChannels, FirstOne + Run);
		}
		const FEightDoubles EightA1 = FEightDoubles{} + A1, EightA2 = FEightDoubles{} + A2;
		const FFourDoubles FourA1 = FFourDoubles{} + A1, FourA2 = FFourDoubles{} + A2;
		const FOneDouble OneA1 = FOneDouble{} + A1, OneA2 = FOneDouble{} + A2;
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			const float* X = In + static_cast<int64>(Frame) * NumChannels;
			float* Y = Out + static_cast<int64>(Frame) * NumChannels;
			for (int32 Run = 0; Run < NumEights; ++Run)
			{
				Eights[Run].Step(EightA1, EightA2, X + 8 * Run, Y + 8 * Run);
			}
			for (int32 Run = 0; Run < NumFours; ++Run)
			{
				Fours[Run].Step(FourA1, FourA2, X + FirstFour + 4 * Run, Y + FirstFour + 4 * Run);
			}
			for (int32 Run = 0; Run < NumOnes; ++Run)
			{
				Ones[Run].Step(OneA1, OneA2, X + FirstOne + Run, Y + FirstOne + Run);
			}
		}
		for (int32 Run = 0; Run < NumEights; ++Run)
		{
			Eights[Run].Store(History, NumChannels, 8 * Run);
		}
		for (int32 Run = 0; Run < NumFours; ++Run)
		{
			Fours[Run].Store(History, NumChannels, FirstFour + 4 * Run);
		}
		for (int32 Run = 0; Run < NumOnes; ++Run)
		{
			Ones[Run].Store(History, NumChannels, FirstOne + Run);
		}
	}
}

void FInterleavedBiquads::Set(const std::vector<FBiquadCoefficients>& PerChannel)
{
	const size_t NumChannels = PerChannel.size();
	Numerators.assign(2 * NumChannels, 0.0);
	for (size_t Channel = 0; Channel < NumChannels; ++Channel)
	{
		Numerators[Channel] = PerChannel[Channel].B0;
		Numerators[NumChannels + Channel] = PerChannel[Channel].B1;
	}
	A1 = PerChannel.empty() ? 0.0 : PerChannel[0].A1;
	A2 = PerChannel.empty() ? 0.0 : PerChannel[0].A2;
	History.assign(4 * NumChannels, 0.0);
}

void FInterleavedBiquads::Reset()
{
	std::fill(History.begin(), History.end(), 0.0);
}

void FInterleavedBiquads::Process(const float* In, float* Out, int32 NumFrames)
{
	const auto Run = [&]<int32 NumChannels>() {
		FilterBlock<NumChannels>(Numerators.data(), A1, A2, History.data(), In, Out, NumFrames);
	};
	switch (GetNumChannels())
	{
	case 4: Run.operator()<4>(); break;
	case 9: Run.operator()<9>(); break;
	case 16: Run.operator()<16>(); break;
	case 25: Run.operator()<25>(); break;
	case 36: Run.operator()<36>(); break;
	default: break;
	}
}
