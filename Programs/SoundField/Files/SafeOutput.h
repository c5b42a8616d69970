// Outputs are written whole into a temporary file and only then put in place, so that a failure
// never leaves a partial file and never touches an older file of that name.
//
// - A regular file (or a new name) is replaced by renaming a temporary file made beside it:
//   ".soundfield-<pid>-<random>.partial", created exclusively and never through a symlink,
//   short whatever the output's name. A replaced file keeps its mode and group; one whose mode
//   forbids the user to write it is refused unless replacing is forced (--force).
// - Anything else is written into, never replaced: "-" (standard output), a device node, a
//   FIFO, a symlink (its target gets the data) and a file with more than one link (all its
//   names see the new content). The temporary file then lies in the temporary folder ($TMPDIR
//   or /tmp) and its content is copied out when complete; every write is checked, so a full
//   device is reported.
// - A signal that ends the program (interrupt, termination, hang-up, quit, broken pipe, user
//   signals, alarms) removes the temporary files first. A process killed outright (SIGKILL)
//   cannot: its temporary files are removed by the next run that writes into that folder,
//   once no process of that id lives.
#pragma once

#include <string>

// Installs the signal handlers; call once at start-up, on the main thread. Also makes a write
// beyond the file size limit fail as an error instead of killing the process.
void InstallTemporaryFileCleanup();

// Lets outputs replace files whose mode forbids the user to write them (--force).
void AllowReplacingProtectedOutputs();

// For an output written to standard output ("-"): keeps the standard output for the data alone
// and sends whatever the program prints there (tables, notes) to standard error instead. Call
// once at start-up, before anything is printed.
void KeepStandardOutputForData();

// An output under construction. Destroying it before Commit removes the temporary file. Main
// thread only.
class FPendingOutput
{
public:
	// Checks that Path can be written (throws FProgramError with one line saying why not) and
	// creates the temporary file.
	explicit FPendingOutput(std::string InPath);
	~FPendingOutput();
	FPendingOutput(const FPendingOutput&) = delete;
	FPendingOutput& operator=(const FPendingOutput&) = delete;

	// The output's name as the user gave it, for messages.
	const std::string& GetPath() const { return Path; }
	const std::string& GetTemporaryPath() const { return TemporaryPath; }
	// The temporary file, open for reading and writing; it stays owned by this object.
	int GetFileDescriptor() const { return Descriptor; }

	// Puts the finished temporary file in place. Throws FProgramError on failure (the
	// temporary file is then removed).
	void Commit();

private:
	void Remove();
	void CopyOut();

	std::string Path;
	std::string TemporaryPath;
	int Descriptor = -1;
	bool bWritesInto = false; // copied into Path (or standard output) instead of renamed over it
	int Slot = -1;
};

// Writes Text as the whole of the output at Path through FPendingOutput. Throws FProgramError
// when it cannot.
void WriteTextOutput(const std::string& Path, const std::string& Text);
