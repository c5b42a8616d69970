// Make-up gains that give every channel of a bed rendered through the soundfield the energy it
// came in with: the module's encode and decode lose part of a channel's energy (5 to 9 dB of a
// 7.1 bed's at orders 1 to 5), while the centre and low-frequency channels go around at unity.
#pragma once

#include "Decoding.h"
#include "Encoding.h"

#include <vector>

// One gain per input channel, measured on the chain itself: a unit impulse in each channel
// alone, encoded by Encoder and decoded by Decoder (fresh stages, built as the render's own,
// for an unturned listener), the output's energy summed over speakers and over the impulse's
// response (delays, crossovers and near-field filters included); the gain is 1 / √energy, and
// 1 for a channel the soundfield leaves out (it bypasses at unity). Allocates.
std::vector<float> MeasureBedMakeUpGains(int32 NumInputChannels, FEncodeStage& Encoder, FDecodeStage& Decoder);

// Multiplies each channel of the interleaved frames by its gain. No allocation.
void ApplyChannelGains(const std::vector<float>& Gains, AlignedFloatBuffer& InOutFrames);
