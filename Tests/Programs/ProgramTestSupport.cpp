/*
 * Runs the program under test as a child process and turns its exit status and captured output
 * into a result the tests can check. Around that it makes, writes and reads audio through
 * libsndfile, and feeds FIFOs from threads the caller has to join. The fixture gives each test its
 * own folder, which serves as the child's working directory, so tests name files relative to it.
 */
#include "ProgramTestSupport.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <numbers>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ProgramTest
{
	std::string ReadBytes(const std::filesystem::path& File)
	{
		std::ifstream Stream(File, std::ios::binary);
		std::ostringstream Bytes;
		Bytes << Stream.rdbuf();
		return Bytes.str();
	}

	FRunResult RunProgram(const std::vector<std::string>& Arguments, const std::filesystem::path& Directory,
		const FRunLimits& Limits)
	{
		// The captures lie beside the folder, not in it, so ListFiles does not see them. Their
		// names come from the folder alone, so runs in one folder must not overlap.
		const std::filesystem::path OutFile = Directory.parent_path() / (Directory.filename().string() + ".out");
		const std::filesystem::path ErrFile = Directory.parent_path() / (Directory.filename().string() + ".err");
		std::vector<std::string> Argv{SOUNDFIELD_PROGRAM};
		Argv.insert(Argv.end(), Arguments.begin(), Arguments.end());
		std::vector<char*> Pointers;
		// Taken only once Argv is complete: adding to it later could move the strings and leave
		// these pointers dangling.
		for (std::string& Argument : Argv)
		{
			Pointers.push_back(Argument.data());
		}
		Pointers.push_back(nullptr);

		const pid_t Child = fork();
		if (Child == 0)
		{
			// Opened before the change of folder, user and limits, so a relative path still
			// resolves and the captures work under a restricted user.
			const int Out = open(OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			const int Err = open(ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			dup2(Out, STDOUT_FILENO);
			dup2(Err, STDERR_FILENO);
			if (chdir(Directory.c_str()) != 0)
			{
				// _exit skips the exit handlers and stdio buffers inherited from the test process.
				// Failures before the program starts appear as exit codes: 126 for the change of
				// user, 127 for the folder or execv.
				_exit(127);
			}
			if (!Limits.StandardInput.empty())
			{
				dup2(open(Limits.StandardInput.c_str(), O_RDONLY), STDIN_FILENO);
			}
			if (!Limits.StandardOutput.empty())
			{
				// Replaces the capture set up above, so Out comes back empty. There is no O_CREAT:
				// the file has to exist.
				dup2(open(Limits.StandardOutput.c_str(), O_WRONLY), STDOUT_FILENO);
			}
			for (const std::string& Setting : Limits.Environment)
			{
				// putenv keeps the pointer instead of copying; the string stays alive until execv.
				putenv(const_cast<char*>(Setting.c_str()));
			}
			// The group goes first, because after setuid the process may no longer change it.
			if (Limits.bAsNobody && (setgid(65534) != 0 || setuid(65534) != 0))
			{
				_exit(126);
			}
			if (Limits.MaxFileBytes >= 0)
			{
				// Soft and hard limit are equal, so an unprivileged program cannot raise it again.
				// It also bounds the captured stdout and stderr, which are regular files; 0 is a
				// real limit, only negative means none.
				const rlimit Limit{static_cast<rlim_t>(Limits.MaxFileBytes), static_cast<rlim_t>(Limits.MaxFileBytes)};
				setrlimit(RLIMIT_FSIZE, &Limit);
			}
			if (Limits.MaxAddressSpaceBytes >= 0)
			{
				const rlimit Limit{static_cast<rlim_t>(Limits.MaxAddressSpaceBytes), static_cast<rlim_t>(Limits.MaxAddressSpaceBytes)};
				setrlimit(RLIMIT_AS, &Limit);
			}
			execv(Pointers[0], Pointers.data());
			_exit(127);
		}
		int Status = 0;
		waitpid(Child, &Status, 0);
		FRunResult Result;
		// An exit with 3 gives 3; an end by signal 11 gives 139.
		Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
		Result.Out = ReadBytes(OutFile);
		Result.Err = ReadBytes(ErrFile);
		std::filesystem::remove(OutFile);
		std::filesystem::remove(ErrFile);
		return Result;
	}

	double FAudio::Rms(int Channel, long First, long Count) const
	{
		// A negative Count runs to the end, and a range past the end is cut: frames 1000 + 500 of
		// 1200 average 200. An empty range gives 0 instead of dividing by zero.
		const long Last = Count < 0 ? NumFrames() : std::min(NumFrames(), First + Count);
		double Sum = 0.0;
		for (long Frame = First; Frame < Last; ++Frame)
		{
			Sum += static_cast<double>(At(Frame, Channel)) * At(Frame, Channel);
		}
		return Last > First ? std::sqrt(Sum / static_cast<double>(Last - First)) : 0.0;
	}

	int FAudio::LoudestChannel(long First, long Count) const
	{
		int Loudest = 0;
		for (int Channel = 1; Channel < NumChannels; ++Channel)
		{
			// Strictly greater, so ties and silence keep the lowest channel.
			if (Rms(Channel, First, Count) > Rms(Loudest, First, Count))
			{
				Loudest = Channel;
			}
		}
		return Loudest;
	}

	void WriteAudio(const std::filesystem::path& Path, const FAudio& Audio)
	{
		SF_INFO Info{};
		Info.channels = Audio.NumChannels;
		Info.samplerate = Audio.SampleRate;
		Info.format = Audio.Format != 0 ? Audio.Format : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
		SNDFILE* File = sf_open(Path.c_str(), SFM_WRITE, &Info);
		// A failed assertion leaves only this function; the calling test carries on.
		ASSERT_NE(File, nullptr) << sf_strerror(nullptr);
		if (!Audio.ChannelMap.empty())
		{
			std::vector<int> Map = Audio.ChannelMap;
			EXPECT_EQ(sf_command(File, SFC_SET_CHANNEL_MAP_INFO, Map.data(), static_cast<int>(Map.size() * sizeof(int))),
				SF_TRUE);
		}
		EXPECT_EQ(sf_writef_float(File, Audio.Samples.data(), Audio.NumFrames()), Audio.NumFrames());
		sf_close(File);
	}

	FAudio ReadAudio(const std::filesystem::path& Path)
	{
		SF_INFO Info{};
		SNDFILE* File = sf_open(Path.c_str(), SFM_READ, &Info);
		FAudio Audio;
		EXPECT_NE(File, nullptr) << Path << ": " << sf_strerror(nullptr);
		if (File == nullptr)
		{
			// A file that cannot be opened fails the test but still returns audio without channels
			// or frames, so callers should check the size before using At.
			return Audio;
		}
		Audio.NumChannels = Info.channels;
		Audio.SampleRate = Info.samplerate;
		Audio.Format = Info.format;
		Audio.Samples.resize(static_cast<std::size_t>(Info.frames * Info.channels));
		EXPECT_EQ(sf_readf_float(File, Audio.Samples.data(), Info.frames), Info.frames);
		std::vector<int> Map(static_cast<std::size_t>(Info.channels), 0);
		if (sf_command(File, SFC_GET_CHANNEL_MAP_INFO, Map.data(), static_cast<int>(Map.size() * sizeof(int))) == SF_TRUE)
		{
			Audio.ChannelMap = Map;
		}
		sf_close(File);
		return Audio;
	}

	FAudio MakeSine(int NumFrames, double Frequency, float Amplitude, int SampleRate)
	{
		FAudio Audio{1, SampleRate, 0, {}, {}};
		for (int Frame = 0; Frame < NumFrames; ++Frame)
		{
			// The phase comes from the frame number, not a running sum, so rounding does not build
			// up.
			Audio.Samples.push_back(
				Amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * Frequency * Frame / SampleRate)));
		}
		return Audio;
	}

	std::string AsStreamOfUnknownLength(std::string Bytes)
	{
		const uint32_t AllOnes = 0xFFFFFFFFu;
		// The RIFF size follows the four-byte "RIFF" tag, and the data size follows the first
		// "data" tag, which the input must contain.
		std::memcpy(Bytes.data() + 4, &AllOnes, 4);
		std::memcpy(Bytes.data() + Bytes.find("data") + 4, &AllOnes, 4);
		return Bytes;
	}

	std::thread FeedFifo(const std::filesystem::path& Fifo, std::string Bytes)
	{
		// Made before the thread starts, so the FIFO exists when this function returns.
		EXPECT_EQ(mkfifo(Fifo.c_str(), 0644), 0);
		return std::thread([Fifo, Bytes = std::move(Bytes)] {
			int Descriptor = -1;
			for (int Attempt = 0; Attempt < 5000 && Descriptor < 0; ++Attempt)
			{
				// A non-blocking open for writing fails until a reader is there, so it is retried
				// each millisecond; a blocking one could hang the join forever.
				Descriptor = open(Fifo.c_str(), O_WRONLY | O_NONBLOCK);
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			}
			if (Descriptor >= 0)
			{
				// Back to blocking, so that write waits when the pipe is full instead of stopping
				// short.
				fcntl(Descriptor, F_SETFL, 0);
				const ssize_t Written = write(Descriptor, Bytes.data(), Bytes.size());
				(void)Written;
				close(Descriptor);
			}
		});
	}

	std::thread RescueFifoAfterThreeSeconds(const std::filesystem::path& Fifo)
	{
		return std::thread([Fifo] {
			std::this_thread::sleep_for(std::chrono::seconds(3));
			// Opening and closing gives a stuck reader its end of file; without a reader the open
			// fails at once.
			const int Descriptor = open(Fifo.c_str(), O_WRONLY | O_NONBLOCK);
			if (Descriptor >= 0)
			{
				close(Descriptor);
			}
		});
	}

	FAudio MakeConstant(int NumChannels, int NumFrames, float Value, int SampleRate)
	{
		return FAudio{NumChannels, SampleRate, 0, std::vector<float>(static_cast<std::size_t>(NumChannels * NumFrames), Value), {}};
	}

	void FProgramTest::SetUp()
	{
		const ::testing::TestInfo* Info = ::testing::UnitTest::GetInstance()->current_test_info();
		std::string Name = std::string(Info->test_suite_name()) + "-" + Info->name();
		// Names of parameterised tests contain slashes, which would split the folder name into
		// several levels.
		std::replace(Name.begin(), Name.end(), '/', '-');
		Directory = std::filesystem::temp_directory_path() / ("soundfield-" + std::to_string(getpid()) + "-" + Name);
		std::filesystem::remove_all(Directory);
		std::filesystem::create_directories(Directory);
	}

	void FProgramTest::TearDown()
	{
		std::filesystem::remove_all(Directory);
	}

	std::vector<std::string> FProgramTest::ListFiles() const
	{
		std::vector<std::string> Names;
		for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(Directory))
		{
			Names.push_back(Entry.path().filename().string());
		}
		// Directory iteration has no fixed order, so tests can compare the list only once it is
		// sorted.
		std::sort(Names.begin(), Names.end());
		return Names;
	}

	std::string FProgramTest::RunOk(const std::vector<std::string>& Arguments) const
	{
		const FRunResult Result = Run(Arguments);
		EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
		return Result.Out;
	}
}
