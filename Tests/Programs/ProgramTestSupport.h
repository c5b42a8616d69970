// Running the soundfield program on files the tests make, and reading back what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace ProgramTest
{
	struct FRunResult
	{
		int ExitCode = -1; // the exit status, or 128 + signal when a signal ended the program
		std::string Out;
		std::string Err;
	};

	struct FRunLimits
	{
		long MaxFileBytes = -1; // RLIMIT_FSIZE of the program, −1 for none
		long MaxAddressSpaceBytes = -1; // RLIMIT_AS of the program, −1 for none (AddressSanitizer needs none)
		std::string StandardInput; // a file opened as the program's stdin (relative to its folder), or none
		std::string StandardOutput; // a file opened as its stdout instead of the captured one, or none
		std::vector<std::string> Environment; // NAME=VALUE settings added to the program's environment
		bool bAsNobody = false; // run as user and group 65534 (when the tests run as root)
	};

	// Runs the program with Arguments in Directory and waits for it.
	FRunResult RunProgram(const std::vector<std::string>& Arguments, const std::filesystem::path& Directory,
		const FRunLimits& Limits = {});

	struct FAudio
	{
		int NumChannels = 0;
		int SampleRate = 0;
		int Format = 0; // libsndfile SF_FORMAT_* of the file
		std::vector<float> Samples; // interleaved
		std::vector<int> ChannelMap; // libsndfile SF_CHANNEL_MAP_* per channel; empty without a mask

		long NumFrames() const { return NumChannels > 0 ? static_cast<long>(Samples.size()) / NumChannels : 0; }
		float At(long Frame, int Channel) const { return Samples[static_cast<std::size_t>(Frame * NumChannels + Channel)]; }
		// Root mean square of one channel over frames [First, First + Count).
		double Rms(int Channel, long First = 0, long Count = -1) const;
		// The channel with the highest RMS over the frames.
		int LoudestChannel(long First = 0, long Count = -1) const;
	};

	// Writes a file with libsndfile (SF_FORMAT_WAV | SF_FORMAT_FLOAT unless told otherwise), with
	// the channel map when one is given.
	void WriteAudio(const std::filesystem::path& Path, const FAudio& Audio);
	FAudio ReadAudio(const std::filesystem::path& Path);

	// The whole content of a file.
	std::string ReadBytes(const std::filesystem::path& File);

	// The bytes of a WAV file with its RIFF and data sizes set to all ones, as a stream written
	// before its length was known announces them.
	std::string AsStreamOfUnknownLength(std::string WavBytes);

	// Makes a FIFO at Fifo and feeds it Bytes once a reader opens it (given up after five
	// seconds). The caller ignores SIGPIPE: a reader may stop before the writer.
	std::thread FeedFifo(const std::filesystem::path& Fifo, std::string Bytes);

	// For a FIFO the program must not open: should it open it after all, a writer turns up after
	// three seconds, so that the test fails instead of hanging.
	std::thread RescueFifoAfterThreeSeconds(const std::filesystem::path& Fifo);

	// NumFrames frames of a sine (mono), or of a constant.
	FAudio MakeSine(int NumFrames, double Frequency, float Amplitude, int SampleRate = 48000);
	FAudio MakeConstant(int NumChannels, int NumFrames, float Value, int SampleRate = 48000);

	// A fresh empty folder per test, removed afterwards.
	class FProgramTest : public ::testing::Test
	{
	protected:
		void SetUp() override;
		void TearDown() override;

		std::filesystem::path Path(const std::string& Name) const { return Directory / Name; }
		// The names of the files in the folder, sorted.
		std::vector<std::string> ListFiles() const;
		FRunResult Run(const std::vector<std::string>& Arguments, const FRunLimits& Limits = {}) const
		{
			return RunProgram(Arguments, Directory, Limits);
		}
		// Runs and expects success; returns stdout.
		std::string RunOk(const std::vector<std::string>& Arguments) const;

		std::filesystem::path Directory;
	};
}
