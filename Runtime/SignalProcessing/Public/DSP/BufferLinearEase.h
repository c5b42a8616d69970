// Linear glide of a set of gains over a number of steps.
#pragma once

#include "DSP/AlignedFloatBuffer.h"
#include "SignalProcessingApi.h"

namespace Audio
{
	// Holds, for each gain of a set, the increment of one step of a linear glide from a start
	// set to a target set. A default-constructed ease holds no increments.
	// Real-time: Init allocates only when the set grows beyond any set seen before.
	class SIGNALPROCESSING_API FBufferLinearEase
	{
	public:
		FBufferLinearEase() = default;

		// Prepares the increments (Target[i] − Start[i]) / NumFrames, in single precision.
		// Start and Target must have the same length (a check reports otherwise, and only the
		// common length is prepared); NumFrames ≤ 0 gives increments of 0.
		void Init(const AlignedFloatBuffer& Start, const AlignedFloatBuffer& Target, int32 NumFrames);

		// The increments of the last Init, laid out like the gains.
		const AlignedFloatBuffer& GetDeltaBuffer() const { return DeltaBuffer; }

	private:
		AlignedFloatBuffer DeltaBuffer;
	};
}
