// The zero-fill of an output buffer.
#pragma once

#include "DSP/AlignedFloatBuffer.h"

#include <cstring>

namespace SoundFieldRendering
{
	// Sets every element of Buffer to +0. An empty buffer, whose data may be null, is left alone.
	// Never allocates.
	inline void ZeroFill(AlignedFloatBuffer& Buffer)
	{
		if (Buffer.Num() > 0)
		{
			std::memset(Buffer.GetData(), 0, sizeof(float) * Buffer.Num());
		}
	}
}
