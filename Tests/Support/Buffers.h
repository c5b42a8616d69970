// Between the engine's arrays and std::vector, for building inputs and comparing results.
#pragma once

#include "DSP/AlignedFloatBuffer.h"

#include <vector>

namespace TestSupport
{
	inline AlignedFloatBuffer ToBuffer(const std::vector<float>& Samples)
	{
		AlignedFloatBuffer Buffer;
		Buffer.Append(Samples.data(), static_cast<int32>(Samples.size()));
		return Buffer;
	}

	template <typename ElementType, typename AllocatorType>
	std::vector<ElementType> ToVector(const TArray<ElementType, AllocatorType>& Array)
	{
		return std::vector<ElementType>(Array.GetData(), Array.GetData() + Array.Num());
	}
}
