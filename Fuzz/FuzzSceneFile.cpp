// Parses arbitrary text as a scene file. A malformed scene must be a reported FInterchangeError
// of one short line, whatever the file holds; a scene that parses must hold what the source
// mixer takes, and evaluate to finite parameters at any time.
#include "InterchangeError.h"
#include "OneLineMessage.h"
#include "SceneFiles.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
	constexpr std::size_t MaxMessageBytes = 1400;

	bool IsFinite(const SoundFieldRendering::FAmbisonicsSourceParameters& P)
	{
		return std::isfinite(P.Direction.Azimuth) && std::isfinite(P.Direction.Elevation) && std::isfinite(P.Gain)
			&& std::isfinite(P.Spread) && std::isfinite(P.Distance) && P.Distance >= 0.0f && P.Spread >= 0.0f
			&& P.Spread <= 360.0f;
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size)
{
	const std::string Text(reinterpret_cast<const char*>(Bytes), Size);
	try
	{
		const FScene Scene = ParseSceneText(Text, "scenes", "scene 'fuzz.json'");
		std::vector<SoundFieldRendering::FAmbisonicsSourceParameters> Parameters;
		for (const double Time : {-1.0, 0.0, 0.37, 3.0, 1e6})
		{
			EvaluateScene(Scene, Time, Parameters);
			for (const auto& P : Parameters)
			{
				if (!IsFinite(P))
				{
					std::abort();
				}
			}
		}
	}
	catch (const FInterchangeError& Error)
	{
		AbortUnlessOneLine(Error.what(), MaxMessageBytes);
	}
	return 0;
}
