// The lock-free hand-off of the listener's latest orientation from one thread to another.
#pragma once

#include "Math/Quat.h"

#include <array>
#include <atomic>

// An orientation and when the OSC thread received it (MonotonicSeconds), so that the callback
// can tell how long a head turn waited to be heard.
struct FHandedOrientation
{
	Vy::Math::TQuat<double> Orientation;
	double ReceivedSeconds = 0.0;
};

// A triple buffer: the writer fills its own slot and swaps it with the middle one; the reader
// swaps the middle one with its own when it holds something new. Neither side ever waits or
// sees a half-written orientation; a reader that comes late gets only the latest. Publish and
// Take allocate nothing and take no lock. One writer thread and one reader thread.
class FOrientationHandoff
{
public:
	// Writer.
	void Publish(const FHandedOrientation& Orientation)
	{
		Slots[WriterSlot] = Orientation;
		WriterSlot = Middle.exchange(WriterSlot | Fresh, std::memory_order_acq_rel) & SlotMask;
	}

	// Reader: true, with the latest orientation in OutOrientation, when one was published since
	// the last Take; false, OutOrientation untouched, otherwise.
	bool Take(FHandedOrientation& OutOrientation)
	{
		if ((Middle.load(std::memory_order_relaxed) & Fresh) == 0)
		{
			return false;
		}
		ReaderSlot = Middle.exchange(ReaderSlot, std::memory_order_acq_rel) & SlotMask;
		OutOrientation = Slots[ReaderSlot];
		return true;
	}

private:
	static constexpr int SlotMask = 3;
	static constexpr int Fresh = 4;

	std::array<FHandedOrientation, 3> Slots;
	int WriterSlot = 0;
	int ReaderSlot = 1;
	std::atomic<int> Middle{2};
};
