// Reproducible blocks of random samples in −1 … 1.
#pragma once

#include "DSP/AlignedFloatBuffer.h"

#include <random>

namespace TestSupport
{
	inline AlignedFloatBuffer RandomBuffer(int NumSamples, unsigned Seed)
	{
		std::mt19937 Random(Seed);
		std::uniform_real_distribution<float> Sample(-1.0f, 1.0f);
		AlignedFloatBuffer Buffer;
		for (int Index = 0; Index < NumSamples; ++Index)
		{
			Buffer.Add(Sample(Random));
		}
		return Buffer;
	}
}
