// Loads a SOFA file from arbitrary bytes through libmysofa's parser. Checks: a load succeeds
// exactly when no error is given, a failed load leaves the set empty, a loaded set is whole and
// finite, and a small loaded set designs and renders.
#include "BinauralRenderer.h"
#include "HrtfSet.h"

#include <cmath>
#include <cstdlib>

namespace
{
	void Require(bool bCondition)
	{
		if (!bCondition)
		{
			std::abort();
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FHrtfSet Set;
	std::string Error;
	const bool bLoaded = LoadSofaHrtfSetFromMemory(Data, Size, 44100, Set, Error);
	Require(bLoaded == Error.empty());
	if (!bLoaded)
	{
		Require(Set.GetNumDirections() == 0 && Set.Taps.empty() && Set.NumTaps == 0);
		return 0;
	}
	Require(Set.SampleRate == 44100 && Set.NumTaps > 0 && Set.GetNumDirections() > 0);
	Require(Set.Taps.size() == static_cast<std::size_t>(Set.GetNumDirections()) * 2 * Set.NumTaps);
	for (const FCounterClockwiseDegrees& Direction : Set.Directions)
	{
		Require(std::isfinite(Direction.Azimuth) && std::isfinite(Direction.Elevation));
	}
	for (const float Tap : Set.Taps)
	{
		Require(std::isfinite(Tap));
	}
	if (Set.GetNumDirections() <= 64 && Set.NumTaps <= 512)
	{
		FBinauralDesignOptions Options;
		Options.Order = 1;
		FBinauralFilters Filters;
		Require(DesignBinauralFilters(Set, Options, Filters, Error));
		FBinauralRenderer Renderer;
		Require(Renderer.Prepare(Filters, 64, Error));
		std::vector<float> Input(4 * 100, 0.5f);
		std::vector<float> Output(2 * 100);
		Renderer.Process(Input.data(), Output.data(), 100);
	}
	return 0;
}
