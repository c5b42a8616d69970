// The program's choice of decoder: the module's own direct decode, or a decoder designed for the
// layout by the decoder design library (--decoder, --weighting, --normalisation).
#pragma once

#include "DecoderDesign.h"
#include "SpeakerLayouts.h"

#include <optional>
#include <string>
#include <vector>

struct FDecoderChoice
{
	std::optional<EDecoderMethod> Method; // none: the module's direct decode
	EOrderWeighting Weighting = EOrderWeighting::MaxRe;
	EGainNormalisation Normalisation = EGainNormalisation::Energy;

	bool IsDesigned() const { return Method.has_value(); }
};

// The names the command line takes, in listing order.
const std::vector<std::string>& GetDecoderMethodNames(); // sampling, allrad, epad
const std::vector<std::string>& GetOrderWeightingNames(); // module, basic, max-re, in-phase
const std::vector<std::string>& GetGainNormalisationNames(); // energy, amplitude, none

// The choice of these names (each already one of the names above); the method empty for the
// module's direct decode. A weighting without a method means the sampling decoder; the module
// weighting keeps the module's own scale (normalisation none), which reproduces the direct decode.
FDecoderChoice MakeDecoderChoice(const std::string& Method, const std::string& Weighting, const std::string& Normalisation);

// The designed matrix for the layout at Order. Throws FProgramError with the design's report.
FDecoderDesign DesignForLayout(const FDecoderChoice& Choice, const FSpeakerLayout& Layout, int32 Order);

// "allrad, max-re" and the like, "direct" for the module's decode.
std::string DescribeDecoderChoice(const FDecoderChoice& Choice);
