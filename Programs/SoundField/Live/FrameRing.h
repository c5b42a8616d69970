// The lock-free ring that carries audio frames from the disk thread to the audio callback.
#pragma once

#include "CoreTypes.h"

#include <atomic>
#include <vector>

// A single-producer, single-consumer ring of interleaved float frames of NumChannels each.
// The constructor allocates all of its storage; Write and Read allocate nothing, take no lock
// and never wait: each moves as many frames as fit or are there and says how many. One thread
// writes and one (the audio callback) reads; either may be any thread.
class FFrameRing
{
public:
	FFrameRing(int32 InNumChannels, int32 InCapacityFrames);

	int32 GetNumChannels() const { return NumChannels; }
	int32 GetCapacityFrames() const { return CapacityFrames; }

	// Producer: copies up to NumFrames frames from Frames; returns the frames taken.
	int32 Write(const float* Frames, int32 NumFrames);
	// Producer: the frames that Write would take now.
	int32 GetNumFree() const;

	// Consumer: copies up to MaxFrames frames into OutFrames; returns the frames copied.
	int32 Read(float* OutFrames, int32 MaxFrames);
	// Either side: the frames written and not yet read (a lower bound for the producer).
	int32 GetNumReadable() const;

	// Producer: no more frames will come. Either side: whether that was said; once it reads
	// true, every frame ever written is readable.
	void Close() { bClosed.store(true, std::memory_order_release); }
	bool IsClosed() const { return bClosed.load(std::memory_order_acquire); }

private:
	const int32 NumChannels;
	const int32 CapacityFrames;
	std::vector<float> Storage;
	// Frames written and read since the start; their difference is what the ring holds.
	alignas(64) std::atomic<uint64> NumWritten{0};
	alignas(64) std::atomic<uint64> NumRead{0};
	std::atomic<bool> bClosed{false};
};
