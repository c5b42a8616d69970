// Renders a block to headphones through the binaural library of the package, with the default
// SOFA set.
#include "BinauralRenderer.h"

#include <cmath>
#include <cstdio>
#include <vector>

int main()
{
	FHrtfSet Set;
	std::string Error;
	FBinauralDesignOptions Options;
	Options.Order = 1;
	FBinauralFilters Filters;
	FBinauralRenderer Renderer;
	// The chain stops at the first step that fails, so no later step runs on unfilled input.
	if (!LoadSofaHrtfSet(DefaultSofaPath, 48000, Set, Error) || !DesignBinauralFilters(Set, Options, Filters, Error)
		|| !Renderer.Prepare(Filters, 256, Error))
	{
		std::fprintf(stderr, "binaural-consumer: %s\n", Error.c_str());
		return 1;
	}
	std::vector<float> Field(4 * 1024, 0.0f);
	// A single unit sample in the first of the four first-order channels; everything else is
	// silence.
	Field[0] = 1.0f;
	std::vector<float> Ears(2 * 1024);
	Renderer.Process(Field.data(), Ears.data(), 1024);
	double Energy = 0.0;
	for (const float Sample : Ears)
	{
		Energy += static_cast<double>(Sample) * Sample;
	}
	// A NaN or infinite sample makes the sum non-finite, and silence leaves it at 0, so both fail.
	const bool bOk = std::isfinite(Energy) && Energy > 0.0;
	std::printf("binaural-consumer: %s\n", bOk ? "ok" : "FAILED");
	return bOk ? 0 : 1;
}
