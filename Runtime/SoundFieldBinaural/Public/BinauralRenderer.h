// Ambisonics to headphones: the (N + 1)² channels of an order-N field, ACN order and SN3D scaling
// as the module's encoder writes them, each convolved with its decoder filter for either ear.
#pragma once

#include "BinauralFilterDesign.h"
#include "Math/Quat.h"

#include <memory>
#include <string>

// Samples are interleaved frame-major: NumFrames × (N + 1)² in, NumFrames × 2 out (left, right).
// Blocks of any length are taken; the output lags the input by GetLatencyFrames() frames, one
// partition of the convolution.
// Threads: one thread at a time per renderer. Prepare allocates; after it, Process, SwapFilters
// and Reset allocate nothing, take no lock and may run on the audio thread.
class SOUNDFIELDBINAURAL_API FBinauralRenderer
{
public:
	FBinauralRenderer();
	~FBinauralRenderer();
	FBinauralRenderer(const FBinauralRenderer&) = delete;
	FBinauralRenderer& operator=(const FBinauralRenderer&) = delete;

	// Sets the renderer up for Filters, convolving in partitions of the largest power of two not
	// above PartitionFrames (which must be even, 16 to 8192; the block size of the stream is a
	// good choice: the partition is then the latency, and a partition as long as the block costs
	// least). Filters of a symmetric HRTF set share the ears' sums (docs/Binaural.md). On failure (empty or malformed
	// filters, a tap that is not finite, a partition outside that range) the renderer is left
	// unprepared, OutError says why and false is returned. Allocates.
	bool Prepare(const FBinauralFilters& Filters, int32 PartitionFrames, std::string& OutError);

	bool IsPrepared() const;
	int32 GetOrder() const; // 0 while unprepared
	int32 GetNumChannels() const; // (order + 1)², 0 while unprepared
	int32 GetLatencyFrames() const;
	int32 GetFilterTaps() const; // the prepared filters' length, 0 while unprepared

	// Replaces the filters by Filters of the same order and sample rate and at most the prepared
	// length; the next partition crossfades from the old ones to them, so that there is no click.
	// False, and nothing changes, when they do not fit or a tap is not finite. No allocation:
	// transforms the filters, about as much work as a few dozen blocks.
	bool SwapFilters(const FBinauralFilters& Filters);

	// The listener's head orientation in the module rotator's convention (AmbisonicsRotation.h:
	// R(Orientation) turns the head's directions into the world's). The field is turned by its
	// inverse, so that sources stay put in the world while the head turns. With bTurn the next
	// Process turns from the last orientation to this one across its frames, with the rotator's
	// smooth steps; without, it starts there at once. A quaternion that is not of unit length is
	// reported by the rotator and used normalised. No allocation.
	void SetHeadOrientation(const Vy::Math::TQuat<double>& Orientation, bool bTurn = true);

	// Renders NumFrames frames. Unprepared, or with null buffers, the output (when given) is
	// silence. No allocation, no lock.
	void Process(const float* InAmbisonics, float* OutStereo, int32 NumFrames);

	// Forgets the past input: the next output starts from silence. No allocation.
	void Reset();

private:
	struct FState;
	std::unique_ptr<FState> State;
};
