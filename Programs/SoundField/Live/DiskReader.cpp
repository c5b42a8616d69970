/*
 * Runs a thread that pulls blocks of frames from the input and pushes them into the ring, sleeping
 * briefly while the ring is full. Read drives ReadToEnd once per pass over the input and closes
 * the ring last, whether the input ended, failed or was stopped.
 */
#include "DiskReader.h"

#include "ProgramError.h"

namespace
{
	constexpr int32 BlockFrames = 1024;
	constexpr std::chrono::milliseconds RoomPoll{2};
}

FDiskReader::FDiskReader(std::unique_ptr<FLiveInput> InInput, FFrameRing& InRing, const FDiskReaderOptions& InOptions)
	: Input(std::move(InInput)), Ring(InRing), Options(InOptions)
{
	Thread = std::thread([this] { Read(); });
}

FDiskReader::~FDiskReader()
{
	bStopping.store(true, std::memory_order_relaxed);
	Thread.join();
}

void FDiskReader::WaitForFrames(int32 Frames, std::chrono::milliseconds Timeout) const
{
	const auto Deadline = std::chrono::steady_clock::now() + Timeout;
	while (Ring.GetNumReadable() < Frames && !Ring.IsClosed() && std::chrono::steady_clock::now() < Deadline)
	{
		std::this_thread::sleep_for(RoomPoll);
	}
}

std::string FDiskReader::GetError() const
{
	return bFailed.load(std::memory_order_acquire) ? Error : std::string();
}

void FDiskReader::Read()
{
	try
	{
		ReadToEnd();
		while (Options.bLoop && !bStopping.load(std::memory_order_relaxed))
		{
			Input->Rewind();
			ReadToEnd();
		}
	}
	catch (const FProgramError& Failure)
	{
		// Stored before the release store below, so a thread that sees bFailed through GetError's
		// acquire load also sees the complete text.
		Error = Failure.what();
		bFailed.store(true, std::memory_order_release);
	}
	Ring.Close();
}

void FDiskReader::ReadToEnd()
{
	AlignedFloatBuffer Frames;
	const int32 NumChannels = Ring.GetNumChannels();
	int32 NumFrames = 0;
	while (!bStopping.load(std::memory_order_relaxed) && (NumFrames = Input->Read(Frames, BlockFrames)) > 0)
	{
		int32 Written = 0;
		while (Written < NumFrames && !bStopping.load(std::memory_order_relaxed))
		{
			// The ring may take part of a block: with 300 of 1024 frames taken, the next try
			// offers 724 from frame 300 on.
			Written += Ring.Write(Frames.GetData() + Written * NumChannels, NumFrames - Written);
			if (Written < NumFrames)
			{
				std::this_thread::sleep_for(RoomPoll);
			}
		}
		if (Options.PauseAfterBlock.count() > 0)
		{
			std::this_thread::sleep_for(Options.PauseAfterBlock);
		}
	}
}
