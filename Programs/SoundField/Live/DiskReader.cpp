#include "DiskReader.h"

#include "ProgramError.h"

#include <cstring>

namespace
{
	constexpr int32 BlockFrames = 1024;
	constexpr std::chrono::milliseconds RoomPoll{2};
}

FDiskReader::FDiskReader(std::unique_ptr<FAudioFileReader> InReader, const FAmbisonicsInputFormat& InFormat,
	FFrameRing& InRing, const FDiskReaderOptions& InOptions)
	: Reader(std::move(InReader)), Format(InFormat), Ring(InRing), Options(InOptions)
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
		ReadFile();
		while (Options.bLoop && !bStopping.load(std::memory_order_relaxed))
		{
			Reader = std::make_unique<FAudioFileReader>(Reader->GetPath());
			ReadFile();
		}
	}
	catch (const FProgramError& Failure)
	{
		Error = Failure.what();
		bFailed.store(true, std::memory_order_release);
	}
	Ring.Close();
}

void FDiskReader::ReadFile()
{
	AlignedFloatBuffer FileFrames;
	AlignedFloatBuffer Ambi;
	AlignedFloatBuffer Extra;
	while (!bStopping.load(std::memory_order_relaxed) && Reader->ReadFrames(FileFrames, BlockFrames) > 0)
	{
		ConvertInputFrames(Format, FileFrames, Ambi, Extra);
		const int32 NumAmbi = Format.GetNumAmbiChannels();
		const int32 NumKept = Ring.GetNumChannels();
		const int32 NumFrames = Ambi.Num() / NumAmbi;
		// The lower orders' channels come first in ACN order: a lower order keeps a prefix.
		for (int32 Frame = 0; NumKept < NumAmbi && Frame < NumFrames; ++Frame)
		{
			std::memmove(Ambi.GetData() + Frame * NumKept, Ambi.GetData() + Frame * NumAmbi, sizeof(float) * NumKept);
		}
		int32 Written = 0;
		while (Written < NumFrames && !bStopping.load(std::memory_order_relaxed))
		{
			Written += Ring.Write(Ambi.GetData() + Written * NumKept, NumFrames - Written);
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
