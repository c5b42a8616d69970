#include "DSP/ChannelDownmix.h"

#include "Assertions/AssertionMacros.h"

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

		// Destination channels in vectors of four: each source sample is multiplied into every
		// vector of a frame, so each output still starts at 0 and adds its products in ascending
		// source channel, one rounding each, as a channel on its own would.
		constexpr int32 Lanes = 4;
		using FLanes = float __attribute__((vector_size(Lanes * sizeof(float))));

		// Gains of this many sources and destinations fit the padded table on the stack; wider
		// maps take the channel-at-a-time loop.
		constexpr int32 MaxTableSources = 16;
		constexpr int32 MaxTableVectors = 4;

		template <bool bSumInto>
		void MixChannelAtATime(int32 NumFrames, int32 NumSourceChannels, int32 NumDestChannels, const float* Source,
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

		// The first Count lanes of Sum written over, or added into, Count samples, straight from
		// the register: a partial vector built in memory would make its load wait for the stores
		// that built it.
		template <bool bSumInto, int32 Count>
		void StoreLanes(float* Out, FLanes Sum)
		{
			if constexpr (Count == Lanes)
			{
				if constexpr (bSumInto)
				{
					FLanes Before;
					std::memcpy(&Before, Out, sizeof(Before));
					Sum = Before + Sum;
				}
				std::memcpy(Out, &Sum, sizeof(Sum));
			}
			else
			{
				for (int32 Lane = 0; Lane < Count; ++Lane)
				{
					Out[Lane] = bSumInto ? Out[Lane] + Sum[Lane] : Sum[Lane];
				}
			}
		}

		// NumFramesAtOnce frames through a table of padded gain vectors: their sums are
		// independent chains of additions, kept side by side so that one frame's additions need
		// not wait for the last frame's to finish.
		template <bool bSumInto, int32 NumFramesAtOnce>
		void MixFrames(int32 NumSourceChannels, int32 NumDestChannels, int32 NumVectors, const float* Source,
			float* Destination, const FLanes (*Table)[MaxTableVectors])
		{
			for (int32 Vector = 0; Vector < NumVectors; ++Vector)
			{
				FLanes Sum[NumFramesAtOnce] = {};
				for (int32 Src = 0; Src < NumSourceChannels; ++Src)
				{
					for (int32 Frame = 0; Frame < NumFramesAtOnce; ++Frame)
					{
						Sum[Frame] = Sum[Frame] + Source[Frame * NumSourceChannels + Src] * Table[Src][Vector];
					}
				}
				for (int32 Frame = 0; Frame < NumFramesAtOnce; ++Frame)
				{
					float* Out = Destination + Frame * NumDestChannels + Vector * Lanes;
					switch (NumDestChannels - Vector * Lanes)
					{
					case 1:
						StoreLanes<bSumInto, 1>(Out, Sum[Frame]);
						break;
					case 2:
						StoreLanes<bSumInto, 2>(Out, Sum[Frame]);
						break;
					case 3:
						StoreLanes<bSumInto, 3>(Out, Sum[Frame]);
						break;
					default:
						StoreLanes<bSumInto, 4>(Out, Sum[Frame]);
						break;
					}
				}
			}
		}

		template <bool bSumInto>
		void Mix(int32 NumFrames, int32 NumSourceChannels, int32 NumDestChannels, const float* Source,
			float* Destination, const float* Gains)
		{
			const int32 NumVectors = (NumDestChannels + Lanes - 1) / Lanes;
			if (NumSourceChannels > MaxTableSources || NumVectors > MaxTableVectors)
			{
				return MixChannelAtATime<bSumInto>(NumFrames, NumSourceChannels, NumDestChannels, Source, Destination,
					Gains);
			}
			// Row Src of the map, padded with zero gains to whole vectors (their lanes are never stored).
			FLanes Table[MaxTableSources][MaxTableVectors] = {};
			for (int32 Src = 0; Src < NumSourceChannels; ++Src)
			{
				for (int32 Dest = 0; Dest < NumDestChannels; ++Dest)
				{
					Table[Src][Dest / Lanes][Dest % Lanes] = Gains[static_cast<int64>(Src) * NumDestChannels + Dest];
				}
			}
			constexpr int32 FramesAtOnce = 4;
			int32 Frame = 0;
			for (; Frame + FramesAtOnce <= NumFrames; Frame += FramesAtOnce)
			{
				MixFrames<bSumInto, FramesAtOnce>(NumSourceChannels, NumDestChannels, NumVectors,
					Source + static_cast<int64>(Frame) * NumSourceChannels,
					Destination + static_cast<int64>(Frame) * NumDestChannels, Table);
			}
			for (; Frame < NumFrames; ++Frame)
			{
				MixFrames<bSumInto, 1>(NumSourceChannels, NumDestChannels, NumVectors,
					Source + static_cast<int64>(Frame) * NumSourceChannels,
					Destination + static_cast<int64>(Frame) * NumDestChannels, Table);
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
