// A JACK server of the test's own on the dummy back-end (no sound card), and a client that
// records what reaches its input ports.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace LiveTest
{
	inline constexpr int SampleRate = 48000;
	inline constexpr int PeriodFrames = 64;

	// jackd -n <unique name> -d dummy -r 48000 -p 64, started by the constructor, which waits
	// (10 s at most) until a client can connect; stopped by the destructor (SIGTERM, then SIGKILL
	// after 5 s), also when the test fails.
	class FJackTestServer
	{
	public:
		FJackTestServer();
		~FJackTestServer();
		FJackTestServer(const FJackTestServer&) = delete;
		FJackTestServer& operator=(const FJackTestServer&) = delete;

		bool IsRunning() const { return bRunning; }
		const std::string& GetName() const { return Name; }
		// For a program run against this server.
		std::string GetEnvironment() const { return "JACK_DEFAULT_SERVER=" + Name; }

	private:
		std::string Name;
		pid_t Server = -1;
		bool bRunning = false;
	};

	// A client "recorder" with NumPorts input ports that stores every frame reaching them, up
	// to MaxSeconds, from its activation on.
	class FJackRecorder
	{
	public:
		FJackRecorder(const FJackTestServer& Server, int InNumPorts, double MaxSeconds);
		~FJackRecorder();
		FJackRecorder(const FJackRecorder&) = delete;
		FJackRecorder& operator=(const FJackRecorder&) = delete;

		bool IsOpen() const { return Client != nullptr; }
		// "recorder:in_1", ... in order.
		std::vector<std::string> GetPortNames() const;
		// Frames recorded so far, and the first of them that was not silent (−1 before one
		// came). Any thread.
		long GetNumFrames() const { return NumFrames.load(std::memory_order_acquire); }
		long GetFirstSoundingFrame() const { return FirstSounding.load(std::memory_order_acquire); }
		// Waits (Timeout at most) until Frames frames have been recorded after the first
		// sounding one; false when they did not come.
		bool WaitForSoundingFrames(long Frames, std::chrono::milliseconds Timeout) const;
		// Stops recording and gives the frames, interleaved.
		std::vector<float> Stop();

	private:
		static int Process(jack_nframes_t Count, void* Argument);

		jack_client_t* Client = nullptr;
		int NumPorts = 0;
		std::vector<jack_port_t*> Ports;
		std::vector<float> Frames;
		long Capacity = 0;
		std::atomic<long> NumFrames{0};
		std::atomic<long> FirstSounding{-1};
	};
}
