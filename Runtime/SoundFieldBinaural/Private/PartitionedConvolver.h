// Uniformly partitioned overlap-save convolution of many inputs into two outputs, each output the
// sum of every input convolved with its own filter (Stockham's overlap-save split into equal
// partitions with a frequency-domain delay line: Wefers, "Partitioned convolution algorithms for
// real-time auralization", 2015, section 5.3).
//
// One partition of P frames per call: the inputs' last 2P frames are transformed once, their
// spectra kept for as many partitions as the filters are long, and each output is one inverse
// transform of the sum of spectrum × filter spectrum over inputs and partitions. Two filter sets
// are held, so that a new set can be crossfaded in over one partition.
#pragma once

#include "BinauralFilterDesign.h"
#include "RealFft.h"

#include <complex>
#include <vector>

class FPartitionedConvolver
{
public:
	// Allocates everything the steady state needs. False for an input count outside 1 to 36,
	// a partition that is not even or outside 16 to 8192 frames, or a filter length below 1.
	bool Prepare(int32 NumInputs, int32 PartitionFrames, int32 MaxTaps);

	int32 GetNumInputs() const { return NumInputs; }
	int32 GetPartitionFrames() const { return PartitionFrames; }
	int32 GetMaxTaps() const { return NumPartitions * PartitionFrames; }

	// Transforms Filters (NumInputs channels, at most GetMaxTaps() taps) into the held set
	// (bCrossfade false) or into the spare set, crossfaded in over the next partition. No
	// allocation; 2 × inputs × partitions forward transforms.
	void LoadFilters(const FBinauralFilters& Filters, bool bCrossfade);

	// The current partition of one input, P frames to be filled before Process.
	float* GetInput(int32 Input) { return InputTime.data() + static_cast<std::size_t>(Input) * 2 * PartitionFrames + PartitionFrames; }

	// Convolves the current partition into P frames of each output. No allocation.
	void Process(float* OutLeft, float* OutRight);

	// Forgets every past input; the filters stay.
	void Reset();

private:
	void AccumulateSet(int32 Set, float* OutLeft, float* OutRight);

	int32 NumInputs = 0;
	int32 PartitionFrames = 0;
	int32 NumPartitions = 0;
	int32 NumBins = 0;
	int32 Newest = 0; // the delay-line slot of the newest spectrum
	int32 ActiveSet = 0;
	bool bCrossfadePending = false;
	FRealFft Fft;
	std::vector<float> InputTime; // [input][2P]: previous partition, then the current one
	std::vector<float> DelayLineRe; // [input][slot][bin]
	std::vector<float> DelayLineIm;
	std::vector<float> FilterRe[2]; // [ear][partition][input][bin], scaled by 1 / 2P
	std::vector<float> FilterIm[2];
	std::vector<float> SumRe; // [ear][bin]
	std::vector<float> SumIm;
	std::vector<std::complex<float>> Bins;
	std::vector<float> Time; // 2P
	std::vector<float> Fading; // [ear][P]: the outgoing set's output during a crossfade
};
