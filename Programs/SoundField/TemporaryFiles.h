// Outputs are written under a temporary name beside their final one and renamed when complete,
// so that a failure never leaves a partial file and never touches an older file of that name.
// A signal that ends the program (interrupt, termination, hang-up) removes the temporary
// files first.
#pragma once

#include <string>

// Installs the signal handlers; call once at start-up, on the main thread. Also makes a write
// beyond the file size limit fail as an error instead of killing the process.
void InstallTemporaryFileCleanup();

// An output under construction at "<Path>.partial-<process id>" (same folder, so the final
// rename stays within one file system). Destroying it before Commit removes the temporary
// file. Main thread only.
class FPendingOutput
{
public:
	explicit FPendingOutput(std::string InPath);
	~FPendingOutput();
	FPendingOutput(const FPendingOutput&) = delete;
	FPendingOutput& operator=(const FPendingOutput&) = delete;

	const std::string& GetPath() const { return Path; }
	const std::string& GetTemporaryPath() const { return TemporaryPath; }

	// Moves the finished temporary file to its final name. Throws FProgramError on failure
	// (the temporary file is then removed).
	void Commit();

private:
	void Remove();

	std::string Path;
	std::string TemporaryPath;
	int Slot = -1;
};
