#include "InterleavedBandSplit.h"

#include <algorithm>
#include <cstring>

// The clones are picked by an ifunc resolver while the library is relocated; under
// ThreadSanitizer that resolver runs instrumented before the sanitizer is set up and crashes,
// so sanitizer builds take the baseline alone (the results are the same: nothing is fused, and
// every lane does its own channel's arithmetic in the same order). Clang (the fuzzers' compiler)
// clones no function templates, and takes the baseline alone too.
#if defined(__SANITIZE_THREAD__) || defined(__clang__)
#define SFR_BAND_SPLIT_CLONES
#else
#define SFR_BAND_SPLIT_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif

namespace
{
	// (A vector size depending on a template parameter is dropped by GCC: one type each.)
	using FSixteenFloats = float __attribute__((vector_size(64)));
	using FEightFloats = float __attribute__((vector_size(32)));
	using FFourFloats = float __attribute__((vector_size(16)));
	using FOneFloat = float __attribute__((vector_size(4)));

	// A run of channels held as one vector V.
	template <typename V>
	struct TRun
	{
		V Low, Once, Input, X1, P1, P2;

		[[gnu::always_inline]] void Load(const float* Mixes, const float* History, int32 NumChannels, int32 First)
		{
			std::memcpy(&Low, Mixes + First, sizeof(V));
			std::memcpy(&Once, Mixes + NumChannels + First, sizeof(V));
			std::memcpy(&Input, Mixes + 2 * NumChannels + First, sizeof(V));
			std::memcpy(&X1, History + First, sizeof(V));
			std::memcpy(&P1, History + NumChannels + First, sizeof(V));
			std::memcpy(&P2, History + 2 * NumChannels + First, sizeof(V));
		}

		[[gnu::always_inline]] void Store(float* History, int32 NumChannels, int32 First) const
		{
			std::memcpy(History + First, &X1, sizeof(V));
			std::memcpy(History + NumChannels + First, &P1, sizeof(V));
			std::memcpy(History + 2 * NumChannels + First, &P2, sizeof(V));
		}

		[[gnu::always_inline]] void Step(float Gain, float Pole, const float* In, float* Out)
		{
			V Sample;
			std::memcpy(&Sample, In, sizeof(V));
			const V First = Gain * (Sample + X1) - Pole * P1;
			const V Second = Gain * (First + P1) - Pole * P2;
			X1 = Sample;
			P1 = First;
			P2 = Second;
			const V Mixed = Low * Second + Once * First + Input * Sample;
			std::memcpy(Out, &Mixed, sizeof(V));
		}
	};

	// The channels as runs of sixteen, then eight, four and one, each run's history in
	// registers for the whole block.
	template <int32 NumChannels>
	SFR_BAND_SPLIT_CLONES void SplitBlock(
		const float* Mixes, float Gain, float Pole, float* History, const float* In, float* Out, int32 NumFrames)
	{
		constexpr int32 NumSixteens = NumChannels / 16;
		constexpr int32 NumEights = (NumChannels % 16) / 8;
		constexpr int32 NumFours = (NumChannels % 8) / 4;
		constexpr int32 NumOnes = NumChannels % 4;
		constexpr int32 FirstEight = 16 * NumSixteens;
		constexpr int32 FirstFour = FirstEight + 8 * NumEights;
		constexpr int32 FirstOne = FirstFour + 4 * NumFours;
		static_assert(sizeof(FSixteenFloats) == 64 && sizeof(FOneFloat) == 4);
		TRun<FSixteenFloats> Sixteens[NumSixteens > 0 ? NumSixteens : 1];
		TRun<FEightFloats> Eights[1];
		TRun<FFourFloats> Fours[1];
		TRun<FOneFloat> Ones[NumOnes > 0 ? NumOnes : 1];
		for (int32 Run = 0; Run < NumSixteens; ++Run)
		{
			Sixteens[Run].Load(Mixes, History, NumChannels, 16 * Run);
		}
		if constexpr (NumEights > 0)
		{
			Eights[0].Load(Mixes, History, NumChannels, FirstEight);
		}
		if constexpr (NumFours > 0)
		{
			Fours[0].Load(Mixes, History, NumChannels, FirstFour);
		}
		for (int32 Run = 0; Run < NumOnes; ++Run)
		{
			Ones[Run].Load(Mixes, History, NumChannels, FirstOne + Run);
		}
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			const float* X = In + static_cast<int64>(Frame) * NumChannels;
			float* Y = Out + static_cast<int64>(Frame) * NumChannels;
			for (int32 Run = 0; Run < NumSixteens; ++Run)
			{
				Sixteens[Run].Step(Gain, Pole, X + 16 * Run, Y + 16 * Run);
			}
			if constexpr (NumEights > 0)
			{
				Eights[0].Step(Gain, Pole, X + FirstEight, Y + FirstEight);
			}
			if constexpr (NumFours > 0)
			{
				Fours[0].Step(Gain, Pole, X + FirstFour, Y + FirstFour);
			}
			for (int32 Run = 0; Run < NumOnes; ++Run)
			{
				Ones[Run].Step(Gain, Pole, X + FirstOne + Run, Y + FirstOne + Run);
			}
		}
		for (int32 Run = 0; Run < NumSixteens; ++Run)
		{
			Sixteens[Run].Store(History, NumChannels, 16 * Run);
		}
		if constexpr (NumEights > 0)
		{
			Eights[0].Store(History, NumChannels, FirstEight);
		}
		if constexpr (NumFours > 0)
		{
			Fours[0].Store(History, NumChannels, FirstFour);
		}
		for (int32 Run = 0; Run < NumOnes; ++Run)
		{
			Ones[Run].Store(History, NumChannels, FirstOne + Run);
		}
	}
}

void FInterleavedBandSplit::Set(double AllPassCoefficient, const std::vector<FBandMix>& PerChannel)
{
	const size_t NumChannels = PerChannel.size();
	Pole = static_cast<float>(AllPassCoefficient);
	// (1 + a) / 2 exactly, so that 2P − 1, the two bands' sum, is an all-pass of the rounded a.
	Gain = (1.0f + Pole) / 2.0f;
	Mixes.assign(3 * NumChannels, 0.0f);
	for (size_t Channel = 0; Channel < NumChannels; ++Channel)
	{
		Mixes[Channel] = PerChannel[Channel].Low;
		Mixes[NumChannels + Channel] = PerChannel[Channel].Once;
		Mixes[2 * NumChannels + Channel] = PerChannel[Channel].Input;
	}
	History.assign(3 * NumChannels, 0.0f);
}

void FInterleavedBandSplit::Reset()
{
	std::fill(History.begin(), History.end(), 0.0f);
}

void FInterleavedBandSplit::Process(const float* In, float* Out, int32 NumFrames)
{
	const auto Run = [&]<int32 NumChannels>() {
		SplitBlock<NumChannels>(Mixes.data(), Gain, Pole, History.data(), In, Out, NumFrames);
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
