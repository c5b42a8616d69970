// The twiddle factors of the convolver's transforms (ConvolutionKernelTable.h).
#pragma once

#include "SoundFieldBinauralApi.h"

#include <vector>

// cos(2πj/Size) and sin(2πj/Size) for j = 0 to Size/2, in double and rounded once, each from the
// octant where its argument is smallest, so that the quarter and half turns are exact. Allocates.
// Exported for the kernel tests.
SOUNDFIELDBINAURAL_API void MakeTwiddleTable(int32 Size, std::vector<float>& Cos, std::vector<float>& Sin);
