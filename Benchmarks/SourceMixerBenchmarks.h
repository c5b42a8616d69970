// The source mixer's benchmark cases, shared by the module's side and the peer's.
#pragma once

#include "CoreTypes.h"

#include <string>
#include <vector>

namespace SourceBench
{
	// NumSources mono sources of random samples, each turning round the listener block by block.
	struct FSourceScene
	{
		FSourceScene(int32 InNumSources, int32 InOrder, int32 InNumFrames);

		// The program's degrees of source Source in block Block.
		float Azimuth(int32 Source, int64 Block) const;
		float Elevation(int32 Source) const;

		int32 NumSources;
		int32 Order;
		int32 NumFrames;
		int32 NumChannels;
		std::vector<std::vector<float>> Samples;
		std::vector<float> Bus;
	};

	inline std::string CaseName(int32 NumSources, int32 Order, int32 NumFrames)
	{
		return "source-mix/order" + std::to_string(Order) + "/sources" + std::to_string(NumSources) + "/block"
			+ std::to_string(NumFrames);
	}
}
