// Ambisonic-domain binaural decoders: from an HRTF set, one filter per ambisonic channel and ear,
// so that the two ear signals are the sums of the (N + 1)² channels each convolved with its filter.
#pragma once

#include "AmbisonicsFormat.h"
#include "HrtfSet.h"

#include <string>
#include <vector>

enum class EBinauralDesign : uint8
{
	// Least squares fit of the HRTFs over the measured directions.
	LeastSquares,
	// Least squares below the cutoff, magnitude least squares above it.
	MagnitudeLeastSquares,
};

struct FBinauralDesignOptions
{
	int32 Order = 3; // 1 to 5
	// Magnitude least squares at every order: measured against the HRIRs it beats least squares
	// at each order, and least squares at order 1 loses most of the highs (docs/Binaural.md).
	EBinauralDesign Method = EBinauralDesign::MagnitudeLeastSquares;
	float CutoffHz = 2000.0f; // magnitude least squares above it
	int32 NumTaps = 0; // filter length; 0 takes the HRIR length rounded up to a power of two
	// Tikhonov weight relative to the mean diagonal of the weighted Gram matrix: it keeps the
	// solution bounded where the measurements leave part of the sphere empty.
	double Regularisation = 1.0e-2;
};

// Channel conventions: ACN order, SN3D scaling, as the module's encoder writes them.
struct SOUNDFIELDBINAURAL_API FBinauralFilters
{
	int32 Order = 0;
	int32 SampleRate = 0;
	int32 NumTaps = 0;
	std::vector<float> Taps; // [ear][channel][tap], ear 0 left

	int32 GetNumChannels() const { return SoundFieldRendering::NumChannelsOfOrder(Order); }
	const float* GetFilter(int32 Ear, int32 Channel) const
	{
		return Taps.data() + (static_cast<std::size_t>(Ear) * GetNumChannels() + Channel) * NumTaps;
	}
};

// Designs the decoder filters for Options. On failure (order outside 1 to 5, an empty set, a
// direction or tap that is not finite, fewer distinct directions than the (N + 1)² channels of
// the order, a cutoff or length that cannot be used, taps so large that the fit overflows) leaves
// OutFilters empty, writes one line into OutError and returns false. Allocates and takes tens to hundreds of milliseconds: never on the audio
// thread.
SOUNDFIELDBINAURAL_API bool DesignBinauralFilters(
	const FHrtfSet& Set, const FBinauralDesignOptions& Options, FBinauralFilters& OutFilters, std::string& OutError);
