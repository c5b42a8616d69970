// Inputs for comparing kernels with their plain references: random numbers of widely spread
// magnitude (so roundings differ whenever an operation is reordered or fused), sprinkled with
// the values that expose a wrong order or a missing operation: ±0, denormals, ±infinity, NaN,
// and magnitudes whose products underflow or overflow.
#pragma once

#include "Bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace TestSupport
{
	class FTestNumbers
	{
	public:
		explicit FTestNumbers(unsigned Seed) : Random(Seed) {}

		// Random value; one in SpecialEvery (0: never) is a special value.
		float Next(int SpecialEvery)
		{
			if (SpecialEvery > 0 && std::uniform_int_distribution<int>(0, SpecialEvery - 1)(Random) == 0)
			{
				return Special();
			}
			const float Mantissa = std::uniform_real_distribution<float>(-1.0f, 1.0f)(Random);
			return std::ldexp(Mantissa, std::uniform_int_distribution<int>(-12, 12)(Random));
		}

		float Special()
		{
			constexpr float Infinity = std::numeric_limits<float>::infinity();
			const float Values[] = {
				0.0f, -0.0f, 1e-40f, -1e-40f, std::numeric_limits<float>::denorm_min(), 1e-30f, -1e-30f, 3e38f,
				-3e38f, Infinity, -Infinity, std::numeric_limits<float>::quiet_NaN(),
				std::bit_cast<float>(0xffc12345u), // a NaN with a payload and the sign set
			};
			return Values[std::uniform_int_distribution<int>(0, std::size(Values) - 1)(Random)];
		}

		std::vector<float> Fill(size_t Count, int SpecialEvery)
		{
			std::vector<float> Values(Count);
			for (float& Value : Values)
			{
				Value = Next(SpecialEvery);
			}
			return Values;
		}

		std::mt19937& Engine() { return Random; }

	private:
		std::mt19937 Random;
	};

	// A signalling NaN: arithmetic never yields one, so it marks elements nobody wrote.
	inline constexpr uint32_t UnwrittenBits = 0x7fa5a5a5u;
	inline const float Unwritten = std::bit_cast<float>(UnwrittenBits);
	inline constexpr int NumGuards = 20;

	inline bool IsUnwritten(float Value)
	{
		return std::bit_cast<uint32_t>(Value) == UnwrittenBits;
	}

	// Room for Count floats starting Offset floats past a 64-byte boundary, with guards on both sides.
	struct FPlacedArray
	{
		FPlacedArray(size_t Count, int Offset) : Storage(Count + 2 * NumGuards + Offset + 16, Unwritten), Count(Count)
		{
			const uintptr_t Address = reinterpret_cast<uintptr_t>(Storage.data() + NumGuards);
			const size_t ToBoundary = ((64 - Address % 64) % 64) / sizeof(float);
			Data = Storage.data() + NumGuards + ToBoundary + Offset;
		}

		// Fills the array with Values (Count of them).
		void Set(const std::vector<float>& Values) { std::copy(Values.begin(), Values.end(), Data); }

		testing::AssertionResult GuardsIntact() const
		{
			for (int Index = 1; Index <= NumGuards; ++Index)
			{
				if (!IsUnwritten(Data[-Index]) || !IsUnwritten(Data[Count - 1 + Index]))
				{
					return testing::AssertionFailure() << "written outside the result, " << Index << " past an end";
				}
			}
			return testing::AssertionSuccess();
		}

		std::vector<float> Storage;
		size_t Count;
		float* Data = nullptr;
	};

	// A float of magnitude in [1/2, 2) and random sign: a sample for the cancelling sums below.
	inline float UnitFloat(std::mt19937& Random)
	{
		const float Magnitude = std::uniform_real_distribution<float>(0.5f, 2.0f)(Random);
		return std::bernoulli_distribution(0.5)(Random) ? Magnitude : -Magnitude;
	}

	// Weights for which Σc W[c]·X[c] over four samples nearly cancels: the products are about 1
	// and their sum some 2^-48 of that, so any rounding of the sum, or another grouping or a
	// fused product, shows in the float result (random data hides them: a double's last bits
	// rarely reach a float). With bFloats the weights are floats, whose products with the
	// samples are exact; otherwise doubles of full precision, whose products round. Which
	// channel cancels the others is random. X must hold finite non-zero samples.
	inline std::vector<double> CancellingWeights(const float* X, std::mt19937& Random, bool bFloats)
	{
		int Order[4] = {0, 1, 2, 3};
		std::shuffle(Order, Order + 4, Random);
		std::vector<double> Weights(4);
		const auto Round = [bFloats](double Value) { return bFloats ? static_cast<double>(static_cast<float>(Value)) : Value; };
		double Sum = 0.0;
		for (int Step = 0; Step < 2; ++Step)
		{
			const int Channel = Order[Step];
			Weights[Channel] = bFloats ? UnitFloat(Random) : std::uniform_real_distribution<double>(-2.0, 2.0)(Random);
			Sum += Weights[Channel] * X[Channel];
		}
		Weights[Order[2]] = Round(-Sum / X[Order[2]]);
		Sum += Weights[Order[2]] * X[Order[2]];
		Weights[Order[3]] = Round(-Sum / X[Order[3]] * (1.0 - std::ldexp(std::uniform_real_distribution<double>(0.5, 1.0)(Random), -12)));
		return Weights;
	}
}
