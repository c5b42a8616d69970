// The encoder's mix written the obvious way: the reference that faster kernels must match bit
// for bit.
#pragma once

namespace Reference
{
	inline void EncodeMix(int NumFrames, int NumInputChannels, const float* Input, int NumAmbiChannels,
		const float* Gains, float* Output)
	{
		for (int Frame = 0; Frame < NumFrames; ++Frame)
		{
			for (int Ambi = 0; Ambi < NumAmbiChannels; ++Ambi)
			{
				float Sum = 0.0f;
				for (int In = 0; In < NumInputChannels; ++In)
				{
					Sum += Input[Frame * NumInputChannels + In] * Gains[In * NumAmbiChannels + Ambi];
				}
				Output[Frame * NumAmbiChannels + Ambi] = Sum;
			}
		}
	}
}
