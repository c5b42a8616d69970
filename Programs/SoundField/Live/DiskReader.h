// The disk thread: reads an ambisonics file, converts it to ACN/SN3D, keeps the orders the ring
// has channels for, and keeps the ring to the audio callback filled.
#pragma once

#include "AmbisonicsFiles.h"
#include "AudioFile.h"
#include "FrameRing.h"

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

// Takes Reader (opened and checked on the main thread) and starts its thread at once. The
// thread waits for room in the ring when it is full (the callback never waits; this thread
// may), closes the ring at the end of the input, and stops early when destroyed. A read error
// ends the input too and is kept for GetError.
class FDiskReader
{
public:
	FDiskReader(std::unique_ptr<FAudioFileReader> InReader, const FAmbisonicsInputFormat& InFormat, FFrameRing& InRing,
		const FDiskReaderOptions& InOptions);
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
	void ReadFile();

	std::unique_ptr<FAudioFileReader> Reader;
	const FAmbisonicsInputFormat Format;
	FFrameRing& Ring;
	const FDiskReaderOptions Options;
	std::atomic<bool> bStopping{false};
	std::string Error;
	std::atomic<bool> bFailed{false};
	std::thread Thread;
};
