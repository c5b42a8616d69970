#include "SafeOutput.h"

#include "MessageQuoting.h"
#include "ProgramError.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	constexpr int NumSlots = 64;
	constexpr std::size_t MaxPathBytes = 4096;
	constexpr char TemporaryPrefix[] = ".soundfield-";
	constexpr char TemporarySuffix[] = ".partial";

	// A slot's path is written by the main thread before the slot is marked used; the signal
	// handler only reads used slots.
	std::array<std::array<char, MaxPathBytes>, NumSlots> SlotPaths;
	std::array<std::atomic<bool>, NumSlots> SlotUsed;

	bool bReplaceProtected = false;
	int StandardOutputForData = STDOUT_FILENO;

	// The signals that remove the temporary files before the program dies of them.
	constexpr int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
		SIGPROF, SIGXCPU};

	// Holds the cleanup signals back while a temporary file exists but is not yet remembered,
	// so that a signal in between cannot leave it behind; they are delivered on release.
	class FCleanupSignalsHeld
	{
	public:
		FCleanupSignalsHeld()
		{
			sigset_t Held;
			sigemptyset(&Held);
			for (const int Signal : CleanupSignals)
			{
				sigaddset(&Held, Signal);
			}
			sigprocmask(SIG_BLOCK, &Held, &Previous);
		}
		~FCleanupSignalsHeld() { sigprocmask(SIG_SETMASK, &Previous, nullptr); }
		FCleanupSignalsHeld(const FCleanupSignalsHeld&) = delete;
		FCleanupSignalsHeld& operator=(const FCleanupSignalsHeld&) = delete;

	private:
		sigset_t Previous;
	};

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

	std::string Quoted(const std::string& Path)
	{
		return QuoteName(Path);
	}

	std::string CannotWrite(const std::string& Path, const std::string& Reason)
	{
		return "cannot write " + (Path == "-" ? std::string("to standard output") : Quoted(Path)) + ": " + Reason;
	}

	// The folder a path's file lies in ("." for a bare name).
	std::string FolderOf(const std::string& Path)
	{
		const std::size_t Slash = Path.rfind('/');
		return Slash == std::string::npos ? "." : Slash == 0 ? "/" : Path.substr(0, Slash);
	}

	std::string NameOf(const std::string& Path)
	{
		const std::size_t Slash = Path.rfind('/');
		return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
	}

	// Whether the mode lets the user write the file. Root may write anything, so for root a file
	// counts as writable when any write bit is set, as rm and cp judge it.
	bool ModeAllowsWriting(const std::string& Path, const struct stat& Status)
	{
		if (geteuid() == 0)
		{
			return (Status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
		}
		return faccessat(AT_FDCWD, Path.c_str(), W_OK, AT_EACCESS) == 0;
	}

	void RefuseProtected(const std::string& Path, const struct stat& Status)
	{
		if (!bReplaceProtected && !ModeAllowsWriting(Path, Status))
		{
			throw FProgramError(CannotWrite(Path, "the file is read-only (mode "
				+ std::to_string((Status.st_mode >> 6) & 7) + std::to_string((Status.st_mode >> 3) & 7)
				+ std::to_string(Status.st_mode & 7) + "); use --force to replace it"));
		}
	}

	mode_t CurrentUmask()
	{
		const mode_t Mask = umask(022);
		umask(Mask);
		return Mask;
	}

	// Removes the temporary files that processes no longer alive left in Folder: a process that
	// was killed outright could not remove its own. Only the user's own regular files named as
	// this program names them are touched.
	void RemoveStaleTemporaryFiles(const std::string& Folder)
	{
		DIR* Directory = opendir(Folder.c_str());
		if (Directory == nullptr)
		{
			return;
		}
		const std::size_t PrefixLength = sizeof(TemporaryPrefix) - 1;
		const std::size_t SuffixLength = sizeof(TemporarySuffix) - 1;
		while (const dirent* Entry = readdir(Directory))
		{
			const std::string Name = Entry->d_name;
			if (Name.size() <= PrefixLength + SuffixLength || Name.compare(0, PrefixLength, TemporaryPrefix) != 0
				|| Name.compare(Name.size() - SuffixLength, SuffixLength, TemporarySuffix) != 0)
			{
				continue;
			}
			char* End = nullptr;
			const long Pid = std::strtol(Name.c_str() + PrefixLength, &End, 10);
			if (End == Name.c_str() + PrefixLength || *End != '-' || Pid <= 0 || Pid == getpid()
				|| kill(static_cast<pid_t>(Pid), 0) == 0 || errno != ESRCH)
			{
				continue;
			}
			struct stat Status;
			if (fstatat(dirfd(Directory), Name.c_str(), &Status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(Status.st_mode)
				&& Status.st_uid == geteuid())
			{
				unlinkat(dirfd(Directory), Name.c_str(), 0);
			}
		}
		closedir(Directory);
	}

	// Creates a new file in Folder under a name nobody can guess, exclusively and never through
	// a symlink; fills OutPath. Returns the descriptor, or −1 with errno set.
	int CreateTemporaryFile(const std::string& Folder, std::string& OutPath)
	{
		std::random_device Random;
		for (int Attempt = 0; Attempt < 16; ++Attempt)
		{
			char Unique[17];
			std::snprintf(Unique, sizeof(Unique), "%08x%08x", Random(), Random());
			OutPath = Folder + "/" + TemporaryPrefix + std::to_string(getpid()) + "-" + Unique + TemporarySuffix;
			const int Descriptor = open(OutPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
			if (Descriptor >= 0 || errno != EEXIST)
			{
				return Descriptor;
			}
		}
		return -1;
	}

	// Why a new file cannot be made in the folder of Path, or empty when it can be tried.
	std::string CheckFolder(const std::string& Path)
	{
		const std::string Folder = FolderOf(Path);
		struct stat Status;
		if (stat(Folder.c_str(), &Status) != 0)
		{
			return errno == ENOTDIR ? "a part of " + Quoted(Folder) + " is not a folder" : "there is no folder " + Quoted(Folder);
		}
		if (!S_ISDIR(Status.st_mode))
		{
			return Quoted(Folder) + " is not a folder";
		}
		const long MaxName = pathconf(Folder.c_str(), _PC_NAME_MAX);
		const std::size_t NameLength = NameOf(Path).size();
		if (MaxName > 0 && NameLength > static_cast<std::size_t>(MaxName))
		{
			return "the name is " + std::to_string(NameLength) + " bytes long; the folder's file system allows at most "
				+ std::to_string(MaxName);
		}
		return {};
	}

	std::string TemporaryFolder()
	{
		const char* Folder = std::getenv("TMPDIR");
		return Folder != nullptr && Folder[0] != '\0' ? Folder : "/tmp";
	}

	bool WriteAll(int Descriptor, const char* Data, std::size_t Length)
	{
		while (Length > 0)
		{
			const ssize_t Written = write(Descriptor, Data, Length);
			if (Written < 0 && errno == EINTR)
			{
				continue;
			}
			if (Written <= 0)
			{
				if (Written == 0)
				{
					errno = ENOSPC;
				}
				return false;
			}
			Data += Written;
			Length -= static_cast<std::size_t>(Written);
		}
		return true;
	}
}

void InstallTemporaryFileCleanup()
{
	for (const int Signal : CleanupSignals)
	{
		std::signal(Signal, RemoveTemporaryFilesAndDie);
	}
	std::signal(SIGXFSZ, SIG_IGN);
}

void AllowReplacingProtectedOutputs()
{
	bReplaceProtected = true;
}

void KeepStandardOutputForData()
{
	const int Saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
	if (Saved >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) >= 0)
	{
		StandardOutputForData = Saved;
	}
}

FPendingOutput::FPendingOutput(std::string InPath) : Path(std::move(InPath))
{
	if (Path.empty())
	{
		throw FProgramError("the output name is empty: give a file name, or - for standard output");
	}
	if (Path != "-" && Path.back() == '/')
	{
		throw FProgramError(CannotWrite(Path, "a name ending in '/' names a folder; give a file name"));
	}

	struct stat Status;
	mode_t NewMode = 0666 & ~CurrentUmask();
	bool bKeepOwner = false;
	if (Path == "-")
	{
		bWritesInto = true;
	}
	else if (lstat(Path.c_str(), &Status) == 0)
	{
		if (S_ISDIR(Status.st_mode))
		{
			throw FProgramError(CannotWrite(Path, "it is a folder"));
		}
		bWritesInto = !S_ISREG(Status.st_mode) || Status.st_nlink > 1;
		struct stat Target = Status;
		if (S_ISLNK(Status.st_mode) && stat(Path.c_str(), &Target) == 0 && S_ISDIR(Target.st_mode))
		{
			throw FProgramError(CannotWrite(Path, "it is a link to a folder"));
		}
		if (S_ISREG(Target.st_mode))
		{
			RefuseProtected(Path, Target);
		}
		NewMode = Status.st_mode & 07777;
		bKeepOwner = true;
	}
	else if (errno == ENOTDIR)
	{
		throw FProgramError(CannotWrite(Path, "a part of its folder " + Quoted(FolderOf(Path)) + " is not a folder"));
	}
	else if (const std::string Problem = CheckFolder(Path); !Problem.empty())
	{
		throw FProgramError(CannotWrite(Path, Problem));
	}

	const std::string Folder = bWritesInto ? TemporaryFolder() : FolderOf(Path);
	if (!bWritesInto)
	{
		RemoveStaleTemporaryFiles(Folder);
	}
	int CreateError = 0;
	{
		const FCleanupSignalsHeld HeldUntilRemembered;
		Descriptor = CreateTemporaryFile(Folder, TemporaryPath);
		CreateError = errno;
		if (Descriptor >= 0)
		{
			Slot = Remember(TemporaryPath);
		}
	}
	if (Descriptor < 0)
	{
		const int Error = CreateError;
		TemporaryPath.clear();
		if (bWritesInto)
		{
			throw FProgramError(CannotWrite(Path, "no temporary file can be made in " + Quoted(Folder) + ": "
				+ std::strerror(Error)));
		}
		throw FProgramError(CannotWrite(Path, Error == EACCES || Error == EPERM
				? "no permission to create files in the folder " + Quoted(Folder)
				: "cannot create a file in the folder " + Quoted(Folder) + ": " + std::strerror(Error)));
	}
	if (!bWritesInto)
	{
		// A replaced file keeps its mode and, as far as the user may set them, its group and owner.
		fchmod(Descriptor, NewMode);
		if (bKeepOwner && fchown(Descriptor, geteuid() == 0 ? Status.st_uid : static_cast<uid_t>(-1), Status.st_gid) != 0)
		{
			fchown(Descriptor, static_cast<uid_t>(-1), Status.st_gid);
		}
	}
}

FPendingOutput::~FPendingOutput()
{
	Remove();
}

void FPendingOutput::Commit()
{
	if (bWritesInto)
	{
		CopyOut();
		Remove();
		return;
	}
	close(Descriptor);
	Descriptor = -1;
	if (std::rename(TemporaryPath.c_str(), Path.c_str()) != 0)
	{
		const std::string Reason = std::strerror(errno);
		Remove();
		throw FProgramError(CannotWrite(Path, Reason));
	}
	Forget(Slot);
	Slot = -1;
	TemporaryPath.clear();
}

void FPendingOutput::CopyOut()
{
	const bool bStandardOutput = Path == "-";
	// Opened for writing only now, so that a FIFO's reader gets a whole file; a dangling
	// symlink gets its target made.
	const int Destination = bStandardOutput ? StandardOutputForData : open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
	if (Destination < 0)
	{
		const std::string Reason = std::strerror(errno);
		Remove();
		throw FProgramError(CannotWrite(Path, Reason));
	}
	std::array<char, 1 << 16> Buffer;
	bool bWritten = lseek(Descriptor, 0, SEEK_SET) == 0;
	while (bWritten)
	{
		const ssize_t Read = read(Descriptor, Buffer.data(), Buffer.size());
		if (Read < 0 && errno == EINTR)
		{
			continue;
		}
		if (Read <= 0)
		{
			bWritten = Read == 0;
			break;
		}
		bWritten = WriteAll(Destination, Buffer.data(), static_cast<std::size_t>(Read));
	}
	int Error = bWritten ? 0 : errno;
	if (!bStandardOutput && close(Destination) != 0 && Error == 0)
	{
		Error = errno;
	}
	if (Error != 0)
	{
		Remove();
		throw FProgramError(CannotWrite(Path, std::strerror(Error)));
	}
}

void FPendingOutput::Remove()
{
	if (Descriptor >= 0)
	{
		close(Descriptor);
		Descriptor = -1;
	}
	if (!TemporaryPath.empty())
	{
		unlink(TemporaryPath.c_str());
		TemporaryPath.clear();
	}
	Forget(Slot);
	Slot = -1;
}

void WriteTextOutput(const std::string& Path, const std::string& Text)
{
	FPendingOutput Output(Path);
	std::ofstream File(Output.GetTemporaryPath());
	File << Text;
	File.close();
	if (!File)
	{
		throw FProgramError("cannot write '" + Path + "'");
	}
	Output.Commit();
}
