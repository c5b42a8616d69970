#include "DSP/ChannelDownmix.h"

#include "Misc/AssertionMacros.h"

#include <cstring>

namespace Audio
{
	namespace
	{
		// The number of frames both blocks can hold, after the checks; -1 when nothing can be
		// mixed at all.
		int32 NumFramesToMix(int32 NumSourceChannels, int32 NumDestChannels, const AlignedFloatBuffer& SourceBuffer,
			const AlignedFloatBuffer& DestinationBuffer, const float* Gains)
		{
			const bool bSourceOk = VY_CHECK(NumSourceChannels > 0);
			const bool bDestOk = VY_CHECK(NumDestChannels > 0);
			const bool bGainsOk = VY_CHECK(Gains);
			if (!bSourceOk || !bDestOk || !bGainsOk)
			{
				return -1;
			}
			const int64 NumFrames = SourceBuffer.Num() / NumSourceChannels;
			VY_CHECK(DestinationBuffer.Num() == NumFrames * NumDestChannels);
			const int64 NumDestFrames = DestinationBuffer.Num() / NumDestChannels;
			return static_cast<int32>(NumFrames < NumDestFrames ? NumFrames : NumDestFrames);
		}

		template <bool bSumInto>
		void Mix(int32 NumFrames, int32 NumSourceChannels, int32 NumDestChannels, const float* Source,
			float* Destination, const float* Gains)
		{
			for (int32 Frame = 0; Frame < NumFrames; ++Frame)
			{
				const float* SourceFrame = Source + static_cast<int64>(Frame) * NumSourceChannels;
				float* DestinationFrame = Destination + static_cast<int64>(Frame) * NumDestChannels;
				for (int32 Dest = 0; Dest < NumDestChannels; ++Dest)
				{
					float Sum = 0.0f;
					for (int32 Src = 0; Src < NumSourceChannels; ++Src)
					{
						Sum += SourceFrame[Src] * Gains[static_cast<int64>(Src) * NumDestChannels + Dest];
					}
					if constexpr (bSumInto)
					{
						DestinationFrame[Dest] += Sum;
					}
					else
					{
						DestinationFrame[Dest] = Sum;
					}
				}
			}
		}
	}

	void DownmixBuffer(int32 NumSourceChannels, int32 NumDestChannels, const AlignedFloatBuffer& SourceBuffer,
		AlignedFloatBuffer& DestinationBuffer, const float* Gains)
	{
		const int32 NumFrames = NumFramesToMix(NumSourceChannels, NumDestChannels, SourceBuffer, DestinationBuffer, Gains);
		if (NumFrames < 0)
		{
			if (DestinationBuffer.Num() > 0)
			{
				std::memset(DestinationBuffer.GetData(), 0, sizeof(float) * DestinationBuffer.Num());
			}
			return;
		}
		Mix<false>(NumFrames, NumSourceChannels, NumDestChannels, SourceBuffer.GetData(), DestinationBuffer.GetData(),
			Gains);
	}

	void DownmixAndSumIntoBuffer(int32 NumSourceChannels, int32 NumDestChannels, const AlignedFloatBuffer& SourceBuffer,
		AlignedFloatBuffer& DestinationBuffer, const float* Gains)
	{
		const int32 NumFrames = NumFramesToMix(NumSourceChannels, NumDestChannels, SourceBuffer, DestinationBuffer, Gains);
		if (NumFrames < 0)
		{
			return;
		}
		Mix<true>(NumFrames, NumSourceChannels, NumDestChannels, SourceBuffer.GetData(), DestinationBuffer.GetData(),
			Gains);
	}
}
