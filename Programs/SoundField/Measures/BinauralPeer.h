// libspatialaudio's binaural path as a point-source renderer, the peer beside which the
// binaural library's renderer is measured.
#pragma once

#include "BinauralQuality.h"

#include <string>

// Point sources through libspatialaudio's encoder and binauralizer at Order with the SOFA file at
// SofaPath. Empty when the peer refuses the order or the file (OutError says so).
FPointSourceRenderer MakePeerPointSourceRenderer(
	const FHrtfSet& Set, int32 Order, const std::string& SofaPath, std::string& OutError);
