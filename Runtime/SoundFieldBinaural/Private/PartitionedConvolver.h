// Uniformly partitioned overlap-save convolution of many inputs into two outputs, each output the
// sum of every input convolved with its own filter (Stockham's overlap-save split into equal
// partitions with a frequency-domain delay line: Wefers, "Partitioned convolution algorithms for
// real-time auralization", 2015, section 5.3).
//
// One partition of P frames per call: the inputs' last 2P frames are transformed once, their
// spectra kept for as many partitions as the filters are long, and the outputs are one inverse
// transform of the sums of spectrum × filter spectrum over inputs and partitions. The inputs go
// through the transforms and sums ConvolutionLanes at a time, side by side in the lanes of a
// vector (Kernels/ConvolutionKernelTable.h).
//
// Filters that are symmetric left to right, as those of a symmetric HRTF set are (the right
// ear's filter of each channel that of the left, negated for the channels of negative index m,
// which change sign in the mirror y → −y), share their sums: the left ear's products are summed
// once, as the channels that keep their sign and those that change it, and the right ear is
// their difference (the sharing of Resonance Audio's binaural decoder: Gorzel et al.,
// "Efficient encoding and decoding of binaural sound with Resonance Audio", AES 2019). Two
// filter sets are held, so that a new set can be crossfaded in over one partition. Exported for
// the tests.
#pragma once

#include "BinauralFilterDesign.h"

#include <vector>

class SOUNDFIELDBINAURAL_API FPartitionedConvolver
{
public:
	// Allocates everything the steady state needs. P is the largest power of two not above
	// PartitionFrames: the library's transforms are of powers of two. False for an input count
	// outside 1 to 36, a partition that is not even or outside 16 to 8192 frames, or a filter
	// length below 1.
	bool Prepare(int32 NumInputs, int32 PartitionFrames, int32 MaxTaps);

	int32 GetNumInputs() const { return NumInputs; }
	int32 GetPartitionFrames() const { return PartitionFrames; }
	int32 GetMaxTaps() const { return NumPartitions * PartitionFrames; }

	// Transforms Filters (NumInputs channels, at most GetMaxTaps() taps) into the held set
	// (bCrossfade false) or into the spare set, crossfaded in over the next partition. Filters
	// whose right ear is the left's mirror within a millionth of their largest tap are held as
	// one shared set, the mean of the two ears. No allocation.
	void LoadFilters(const FBinauralFilters& Filters, bool bCrossfade);

	// Whether the held set shares its sums between the ears.
	bool SharesSums() const { return bSymmetric[ActiveSet]; }

	// Takes NumFrames frames of the inputs (interleaved, NumInputs samples a frame) into the
	// current partition from its frame FirstFrame on; FirstFrame + NumFrames ≤ P.
	void TakeFrames(const float* Frames, int32 FirstFrame, int32 NumFrames);

	// Convolves the current partition into P frames of each output. No allocation.
	void Process(float* OutLeft, float* OutRight);

	// Forgets every past input; the filters stay.
	void Reset();

private:
	void AccumulateSet(int32 Set, float* OutLeft, float* OutRight);
	float* FilterSpectrum(int32 Set, int32 Ear, int32 Group, bool bImaginary);

	int32 NumInputs = 0;
	int32 NumGroups = 0; // of ConvolutionLanes inputs
	int32 PartitionFrames = 0;
	int32 NumPartitions = 0;
	int32 NumBins = 0;
	int64 SlotStride = 0; // floats from one partition's spectra of a group to the next
	int32 Newest = 0; // the delay-line slot of the newest spectra
	int32 ActiveSet = 0;
	bool bCrossfadePending = false;
	bool bSymmetric[2] = {false, false};
	std::vector<float> Cos; // cos(2πj/2P), j = 0 … P
	std::vector<float> Sin;
	std::vector<float> Signs; // [group][lane]: +1, −1 in the mirror, 0 past the last input
	std::vector<float> InputTime; // [group][2P][lane]: previous partition, then the current one
	std::vector<float> DelayLineRe; // [group][slot][bin][lane]
	std::vector<float> DelayLineIm;
	std::vector<float> FilterRe[2]; // [ear][group][partition][bin][lane], scaled by 1 / 2P
	std::vector<float> FilterIm[2];
	std::vector<float> Accumulated; // [left re, left im, right re, right im][bin][lane]
	std::vector<float> Sums; // [left re, left im, right re, right im][bin]
	std::vector<float> Work;
	std::vector<float> FilterTime; // [2P][lane]
	std::vector<float> Fading; // [ear][P]: the outgoing set's output during a crossfade
};
