// The energy vector of speaker gains: where a source is heard from and how sharply.
#pragma once

#include "Panning.h"
#include "SpeakerLayouts.h"

struct FEnergyVector
{
	double Length = 0.0; // 1 when one speaker alone sounds, 0 when none does
	double DirectionError = 0.0; // degrees between the vector and the source; NaN when silent
};

// Σ g²·u / Σ g² over the layout's speakers (u their unit directions) for gains Gains[speaker]
// of a source from Source. The low-frequency speaker (id 3) has no direction and takes no part.
FEnergyVector ComputeEnergyVector(const FSpeakerLayout& Layout, const float* Gains, const FClockwiseDegrees& Source);
