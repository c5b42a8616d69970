// The program's choice of decoder: the module's own direct decode, or a decoder designed for the
// layout by the decoder design library (--decoder, --weighting, --normalisation), in one band or
// two (--dual-band, --crossover), or an AmbDec preset's own matrices (--decoder FILE.ambdec);
// and for any of them the room's speaker distances (--distances) and near-field compensation
// for the array's radius (--near-field).
#pragma once

#include "DecoderDesign.h"
#include "SpeakerLayouts.h"

#include <optional>
#include <string>
#include <vector>

// Which of a decoder's bands decodes: both through their crossover, or one alone as a plain
// matrix without filters, delays or near-field compensation (for pictures and metrics).
enum class EDecoderBand
{
	Both,
	Low,
	High,
};

struct FDecoderChoice
{
	std::optional<EDecoderMethod> Method; // none: the module's direct decode
	EOrderWeighting Weighting = EOrderWeighting::MaxRe; // of the high band with two
	EGainNormalisation Normalisation = EGainNormalisation::Energy;
	std::string PresetFile; // an AmbDec preset whose matrices decode; empty for none
	bool bDualBand = false; // basic weights below the crossover, Weighting above
	std::optional<double> CrossoverHz; // empty: the preset's, else DefaultCrossoverHz
	std::vector<double> Distances; // metres, one per layout speaker; empty: the layout's radii
	bool bNearField = false; // compensation for speakers at the farthest one's distance
	EDecoderBand Band = EDecoderBand::Both;

	bool IsDesigned() const { return Method.has_value() || !PresetFile.empty() || bDualBand; }
};

// A designed decoder's matrices: one band, or a low and a high one and their crossover; and
// whether the speakers' distances set delays and gains (a preset may say no to either).
struct FRoomDesign
{
	std::vector<FDecoderDesign> Bands;
	double CrossoverHz = 0.0;
	bool bDelayCompensation = true;
	bool bLevelCompensation = true;
	std::string Description; // "allrad, basic < 400 Hz < max-re", "preset square.ambdec" and the like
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

// The designed matrices for the layout at Order: the choice's one or two bands, or the preset's
// (its matrices of a lower order take no part of the higher channels). Throws FProgramError with
// the design's report, the preset's line, or a preset whose speakers are not the layout's or
// whose order is above Order.
FRoomDesign DesignRoomDecoder(const FDecoderChoice& Choice, const FSpeakerLayout& Layout, int32 Order);

// Whether Name is an AmbDec preset's file name (.ambdec) rather than a method.
bool IsPresetFileName(const std::string& Name);

// "allrad, max-re" and the like, "direct" for the module's decode.
std::string DescribeDecoderChoice(const FDecoderChoice& Choice);
