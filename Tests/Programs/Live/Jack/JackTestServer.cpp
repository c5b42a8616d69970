/*
 * Runs a jackd process for a test and records what reaches a client's input ports. The server's
 * constructor spawns the process and polls with probe clients until one connects; its destructor
 * ends and reaps it. The recorder joins that server by name, and once activated JACK calls Process
 * on its own thread, which stores samples first and then publishes its progress through atomics
 * that the test thread polls. Stop ends those calls before it hands the samples out.
 */
#include "JackTestServer.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace LiveTest
{
	namespace
	{
		// Together with the process id this keeps names apart, both within one test process and
		// between several running at once.
		std::atomic<int> NumServers{0};

		void Silent(const char*) {}

		// Null when no server of that name answers. Starting one is ruled out, so a probe cannot
		// bring up a server of its own, and the handlers are silenced because probes are expected
		// to fail while jackd starts.
		jack_client_t* OpenClient(const std::string& Server, const char* ClientName)
		{
			jack_set_error_function(Silent);
			jack_set_info_function(Silent);
			jack_status_t Status{};
			return jack_client_open(ClientName, static_cast<jack_options_t>(JackNoStartServer | JackServerName), &Status,
				Server.c_str());
		}

		// waitpid gives 0 while the child still runs, and reaps it once it has ended. An error,
		// such as a child already reaped, also counts as exited.
		bool HasExited(pid_t Child, std::chrono::milliseconds Within)
		{
			const auto Deadline = std::chrono::steady_clock::now() + Within;
			int Status = 0;
			while (waitpid(Child, &Status, WNOHANG) == 0)
			{
				if (std::chrono::steady_clock::now() >= Deadline)
				{
					return false;
				}
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
			}
			return true;
		}
	}

	FJackTestServer::FJackTestServer()
		: Name("sfr-test-" + std::to_string(getpid()) + "-" + std::to_string(NumServers.fetch_add(1)))
	{
		// jackd asks no device for permission on the dummy back-end.
		setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
		std::vector<std::string> Arguments{"jackd", "-n", Name, "-d", "dummy", "-r", std::to_string(SampleRate), "-p",
			std::to_string(PeriodFrames), "-P", "12"};
		// These point into the strings of Arguments, which must stay unchanged until the spawn;
		// the list ends with a null.
		std::vector<char*> Pointers;
		for (std::string& Argument : Arguments)
		{
			Pointers.push_back(Argument.data());
		}
		Pointers.push_back(nullptr);
		posix_spawn_file_actions_t Actions;
		posix_spawn_file_actions_init(&Actions);
		posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
		posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
		const int Spawned = posix_spawnp(&Server, "jackd", &Actions, nullptr, Pointers.data(), environ);
		posix_spawn_file_actions_destroy(&Actions);
		if (Spawned != 0)
		{
			Server = -1;
			return;
		}
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (!bRunning && std::chrono::steady_clock::now() < Deadline)
		{
			if (jack_client_t* Probe = OpenClient(Name, "probe"))
			{
				jack_client_close(Probe);
				bRunning = true;
			}
			else
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
			}
		}
	}

	FJackTestServer::~FJackTestServer()
	{
		// A pid of 0 or -1 would make kill signal many processes instead of one.
		if (Server <= 0)
		{
			return;
		}
		kill(Server, SIGTERM);
		if (!HasExited(Server, std::chrono::seconds(5)))
		{
			kill(Server, SIGKILL);
			HasExited(Server, std::chrono::seconds(5));
		}
	}

	FJackRecorder::FJackRecorder(const FJackTestServer& Server, int InNumPorts, double MaxSeconds)
		: NumPorts(InNumPorts), Capacity(static_cast<long>(MaxSeconds * SampleRate))
	{
		// Sized in full before activation, so that the callback never allocates: 8 s of 12 ports
		// is 384000 frames, 4608000 floats.
		Frames.assign(static_cast<size_t>(Capacity * NumPorts), 0.0f);
		Client = OpenClient(Server.GetName(), "recorder");
		if (Client == nullptr)
		{
			return;
		}
		for (int Port = 0; Port < NumPorts; ++Port)
		{
			Ports.push_back(jack_port_register(
				Client, ("in_" + std::to_string(Port + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
		}
		jack_set_process_callback(Client, Process, this);
		jack_activate(Client);
	}

	FJackRecorder::~FJackRecorder()
	{
		if (Client != nullptr)
		{
			jack_deactivate(Client);
			jack_client_close(Client);
		}
	}

	std::vector<std::string> FJackRecorder::GetPortNames() const
	{
		std::vector<std::string> Names;
		for (int Port = 0; Port < NumPorts; ++Port)
		{
			Names.push_back("recorder:in_" + std::to_string(Port + 1));
		}
		return Names;
	}

	std::vector<float> FJackRecorder::Stop()
	{
		if (Client != nullptr)
		{
			// Deactivating first means Process no longer runs when Frames is resized. The null
			// client keeps the destructor, or a second Stop, from closing it again.
			jack_deactivate(Client);
			jack_client_close(Client);
			Client = nullptr;
		}
		Frames.resize(static_cast<size_t>(NumFrames.load() * NumPorts));
		return Frames;
	}

	bool FJackRecorder::WaitForSoundingFrames(long Frames, std::chrono::milliseconds Timeout) const
	{
		const auto Deadline = std::chrono::steady_clock::now() + Timeout;
		// The sounding frame itself counts: with the first at 100 and 50 wanted, 150 must have
		// been recorded.
		while (GetFirstSoundingFrame() < 0 || GetNumFrames() < GetFirstSoundingFrame() + Frames)
		{
			if (std::chrono::steady_clock::now() >= Deadline)
			{
				return false;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return true;
	}

	int FJackRecorder::Process(jack_nframes_t Count, void* Argument)
	{
		FJackRecorder& Self = *static_cast<FJackRecorder*>(Argument);
		const long First = Self.NumFrames.load(std::memory_order_relaxed);
		// With room for 40 frames and a period of 64, 40 are kept; once full, later periods add
		// none.
		const long Taken = std::min<long>(static_cast<long>(Count), Self.Capacity - First);
		for (int Port = 0; Port < Self.NumPorts; ++Port)
		{
			const float* Input = static_cast<const float*>(jack_port_get_buffer(Self.Ports[static_cast<size_t>(Port)], Count));
			for (long Frame = 0; Frame < Taken; ++Frame)
			{
				Self.Frames[static_cast<size_t>((First + Frame) * Self.NumPorts + Port)] = Input[Frame];
			}
		}
		// Once a sounding frame is found, this condition skips the scan in every later period.
		for (long Frame = 0; Self.FirstSounding.load(std::memory_order_relaxed) < 0 && Frame < Taken; ++Frame)
		{
			for (int Port = 0; Port < Self.NumPorts; ++Port)
			{
				if (Self.Frames[static_cast<size_t>((First + Frame) * Self.NumPorts + Port)] != 0.0f)
				{
					Self.FirstSounding.store(First + Frame, std::memory_order_release);
					break;
				}
			}
		}
		// Stored last with release, so a thread that reads this count with acquire also sees the
		// samples below it. The relaxed load above is enough because only this callback writes the
		// count.
		Self.NumFrames.store(First + Taken, std::memory_order_release);
		return 0;
	}
}
