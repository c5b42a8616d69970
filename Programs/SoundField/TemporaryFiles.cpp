#include "TemporaryFiles.h"

#include "ProgramError.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
	constexpr int NumSlots = 64;
	constexpr std::size_t MaxPathBytes = 4096;

	// A slot's path is written by the main thread before the slot is marked used; the signal
	// handler only reads used slots.
	std::array<std::array<char, MaxPathBytes>, NumSlots> SlotPaths;
	std::array<std::atomic<bool>, NumSlots> SlotUsed;

	void RemoveTemporaryFilesAndDie(int Signal)
	{
		for (int Slot = 0; Slot < NumSlots; ++Slot)
		{
			if (SlotUsed[Slot].load())
			{
				unlink(SlotPaths[Slot].data());
			}
		}
		std::signal(Signal, SIG_DFL);
		std::raise(Signal);
	}

	// The slot now remembering Path, or −1 when none is free (the file is then removed only on
	// the normal error path, not by a signal).
	int Remember(const std::string& Path)
	{
		if (Path.size() >= MaxPathBytes)
		{
			return -1;
		}
		for (int Slot = 0; Slot < NumSlots; ++Slot)
		{
			if (!SlotUsed[Slot].load())
			{
				std::memcpy(SlotPaths[Slot].data(), Path.c_str(), Path.size() + 1);
				SlotUsed[Slot].store(true);
				return Slot;
			}
		}
		return -1;
	}

	void Forget(int Slot)
	{
		if (Slot >= 0)
		{
			SlotUsed[Slot].store(false);
		}
	}
}

void InstallTemporaryFileCleanup()
{
	for (const int Signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
	{
		std::signal(Signal, RemoveTemporaryFilesAndDie);
	}
	std::signal(SIGXFSZ, SIG_IGN);
}

FPendingOutput::FPendingOutput(std::string InPath)
	: Path(std::move(InPath)), TemporaryPath(Path + ".partial-" + std::to_string(getpid())), Slot(Remember(TemporaryPath))
{
}

FPendingOutput::~FPendingOutput()
{
	Remove();
}

void FPendingOutput::Commit()
{
	if (std::rename(TemporaryPath.c_str(), Path.c_str()) != 0)
	{
		const std::string Reason = std::strerror(errno);
		Remove();
		throw FProgramError("cannot write '" + Path + "': " + Reason);
	}
	Forget(Slot);
	Slot = -1;
	TemporaryPath.clear();
}

void FPendingOutput::Remove()
{
	if (!TemporaryPath.empty())
	{
		std::remove(TemporaryPath.c_str());
		TemporaryPath.clear();
	}
	Forget(Slot);
	Slot = -1;
}
