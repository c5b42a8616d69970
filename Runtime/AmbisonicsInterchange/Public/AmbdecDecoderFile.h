// The decoder matrices of an AmbDec preset (.ambdec), as a decoder acting on the module's
// signals: ACN channel order, SN3D scaling. Speaker positions and distances are the layout
// reader's (LayoutFiles.h); the matrix rows are the file's speakers in file order.
//
// What is read: /dec/chan_mask (hexadecimal, bit k for ACN channel k), or in presets of
// version 1 and 2 /dec/hor_order and /dec/ver_order (columns in Furse-Malham order W X Y Z R S
// T U V K L M N O P Q, of the mixed-order set); /dec/freq_bands (1: /matrix/{ … /}, 2:
// /lfmatrix/{ … /} and /hfmatrix/{ … /}); /dec/speakers; /dec/coeff_scale (n3d, sn3d, fuma or
// fmset, the gains' scaling); /opt/xover_freq; /opt/xover_ratio (dB of the high band over the
// low); /opt/delay_comp and /opt/level_comp (on or off); each matrix's order_gain (one factor
// per degree) and add_row lines (one gain per channel of the mask).
//
// Not for the audio thread: allocates. Any thread.
#pragma once

#include "AmbisonicConventions.h"
#include "AmbisonicsFormat.h"
#include "AmbisonicsInterchangeApi.h"

#include <string>
#include <vector>

struct FAmbdecDecoder
{
	int32 Order = 0; // the highest degree among the channels
	int32 NumSpeakers = 0;
	EAmbisonicConvention CoefficientScale = EAmbisonicConvention::AmbiX;
	std::vector<int32> Channels; // the ACN channels the file's columns feed, in column order
	double CrossoverHz = 0.0; // two bands only
	double HighBandRatioDb = 0.0; // two bands only, applied to the high band's gains below
	bool bDelayCompensation = false;
	bool bLevelCompensation = false;
	// One matrix per band, low first: NumSpeakers rows of (Order + 1)² gains acting on SN3D
	// signals, the file's gains times their degree's order gain, rescaled from the file's
	// convention; channels outside the mask 0.
	std::vector<std::vector<double>> Bands;

	int32 GetNumAmbiChannels() const { return SoundFieldRendering::NumChannelsOfOrder(Order); }
};

// Parses the decoder of an AmbDec preset. Throws FInterchangeError with one line naming
// SourceName and the line for what cannot be honoured: a mask of no channel, or of channels
// past order 3 for FuMa gains or past order 5; an unknown scaling; a row whose gains do not
// match the mask; a matrix with another row count than /dec/speakers; a missing matrix or
// order gain; a crossover that is not a positive number; gains that overflow a double. Values
// quoted in the line are cut short (MessageQuoting.h).
AMBISONICSINTERCHANGE_API FAmbdecDecoder ParseAmbdecDecoderText(const std::string& Text, const std::string& SourceName);
