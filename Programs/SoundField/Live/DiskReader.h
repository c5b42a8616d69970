// The disk thread: keeps the ring to the audio callback filled from a file or a scene's files.
#pragma once

#include "FrameRing.h"
#include "LiveInputs.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

struct FDiskReaderOptions
{
	bool bLoop = false; // from the start again at the end, until stopped
	// A pause after every block read: a slow disk, for tests of the ring's underruns.
	std::chrono::milliseconds PauseAfterBlock{0};
};

// Takes Input (opened and checked on the main thread; as many channels as the ring) and starts
// its thread at once. The thread waits for room in the ring when it is full (the callback never
// waits; this thread may), closes the ring at the end of the input, and stops early when
// destroyed. A read error ends the input too and is kept for GetError.
class FDiskReader
{
public:
	FDiskReader(std::unique_ptr<FLiveInput> InInput, FFrameRing& InRing, const FDiskReaderOptions& InOptions);
	~FDiskReader();
	FDiskReader(const FDiskReader&) = delete;
	FDiskReader& operator=(const FDiskReader&) = delete;

	// Main thread: waits until the ring holds Frames frames, the input has ended, or Timeout
	// has passed.
	void WaitForFrames(int32 Frames, std::chrono::milliseconds Timeout) const;

	// Any thread: the read error that ended the input, or empty.
	std::string GetError() const;

private:
	void Read();
	void ReadToEnd();

	std::unique_ptr<FLiveInput> Input;
	FFrameRing& Ring;
	const FDiskReaderOptions Options;
	std::atomic<bool> bStopping{false};
	std::string Error;
	std::atomic<bool> bFailed{false};
	std::thread Thread;
};
