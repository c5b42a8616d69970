/*
 * Moves interleaved frames through a fixed buffer with two running counters, one advanced by Write
 * and one by Read. The counters are not wrapped: their difference is the fill level, and the
 * remainder by the capacity is the position in the storage.
 */
#include "FrameRing.h"

#include <algorithm>
#include <cstring>

FFrameRing::FFrameRing(int32 InNumChannels, int32 InCapacityFrames)
	: NumChannels(InNumChannels), CapacityFrames(InCapacityFrames),
	  Storage(static_cast<size_t>(InNumChannels) * static_cast<size_t>(InCapacityFrames))
{
}

int32 FFrameRing::GetNumFree() const
{
	// The acquire pairs with Read's release store, so the consumer has finished copying out of a
	// slot before the producer overwrites it.
	return CapacityFrames
		- static_cast<int32>(NumWritten.load(std::memory_order_relaxed) - NumRead.load(std::memory_order_acquire));
}

int32 FFrameRing::GetNumReadable() const
{
	return static_cast<int32>(NumWritten.load(std::memory_order_acquire) - NumRead.load(std::memory_order_relaxed));
}

int32 FFrameRing::Write(const float* Frames, int32 NumFrames)
{
	const uint64 Written = NumWritten.load(std::memory_order_relaxed);
	const int32 Count = std::min(NumFrames, GetNumFree());
	const int32 Start = static_cast<int32>(Written % static_cast<uint64>(CapacityFrames));
	// The copy splits at the end of the storage: with capacity 8, Written 14 and Count 4, Start is
	// 6, so two frames go there and two to the front.
	const int32 First = std::min(Count, CapacityFrames - Start);
	std::memcpy(Storage.data() + static_cast<size_t>(Start) * NumChannels, Frames,
		sizeof(float) * static_cast<size_t>(First) * NumChannels);
	std::memcpy(Storage.data(), Frames + static_cast<size_t>(First) * NumChannels,
		sizeof(float) * static_cast<size_t>(Count - First) * NumChannels);
	NumWritten.store(Written + static_cast<uint64>(Count), std::memory_order_release);
	return Count;
}

int32 FFrameRing::Read(float* OutFrames, int32 MaxFrames)
{
	const uint64 Read = NumRead.load(std::memory_order_relaxed);
	const int32 Count = std::min(MaxFrames, GetNumReadable());
	const int32 Start = static_cast<int32>(Read % static_cast<uint64>(CapacityFrames));
	const int32 First = std::min(Count, CapacityFrames - Start);
	std::memcpy(OutFrames, Storage.data() + static_cast<size_t>(Start) * NumChannels,
		sizeof(float) * static_cast<size_t>(First) * NumChannels);
	std::memcpy(OutFrames + static_cast<size_t>(First) * NumChannels, Storage.data(),
		sizeof(float) * static_cast<size_t>(Count - First) * NumChannels);
	// Stored after the copies, because this hands the slots back to the producer.
	NumRead.store(Read + static_cast<uint64>(Count), std::memory_order_release);
	return Count;
}
