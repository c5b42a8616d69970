// Reproducible random samples, uniform in [−1, 1], for tests and benchmarks: every form draws
// the same sequence from a std::mt19937, so a seed gives the same samples in each.
#pragma once

#include "DSP/AlignedFloatBuffer.h"

#include <cstddef>
#include <random>
#include <vector>

namespace TestSupport
{
	// Overwrites Count samples at Data with the next values of Random.
	inline void FillRandom(float* Data, size_t Count, std::mt19937& Random)
	{
		std::uniform_real_distribution<float> Sample(-1.0f, 1.0f);
		for (size_t Index = 0; Index < Count; ++Index)
		{
			Data[Index] = Sample(Random);
		}
	}

	// Overwrites the samples of Buffer without touching its storage: no allocation.
	inline void FillRandom(AlignedFloatBuffer& Buffer, std::mt19937& Random)
	{
		FillRandom(Buffer.GetData(), static_cast<size_t>(Buffer.Num()), Random);
	}

	inline std::vector<float> RandomSamples(size_t Count, unsigned Seed)
	{
		std::mt19937 Random(Seed);
		std::vector<float> Samples(Count);
		FillRandom(Samples.data(), Count, Random);
		return Samples;
	}

	inline AlignedFloatBuffer RandomBuffer(int32 NumSamples, std::mt19937& Random)
	{
		AlignedFloatBuffer Buffer;
		Buffer.AddZeroed(NumSamples);
		FillRandom(Buffer, Random);
		return Buffer;
	}

	inline AlignedFloatBuffer RandomBuffer(int32 NumSamples, unsigned Seed)
	{
		std::mt19937 Random(Seed);
		return RandomBuffer(NumSamples, Random);
	}
}
