// The program as a client of a JACK server (or of PipeWire's JACK layer): its output ports,
// the real-time process callback that runs the live renderer, and connections to other ports.
#pragma once

#include "LiveRenderer.h"
#include "PeriodShareHistogram.h"

#include <jack/jack.h>

#include <atomic>
#include <string>
#include <vector>

// Opens a client on the server named by JACK_DEFAULT_SERVER (else the default one), never
// starting a server; throws FProgramError with one line when none runs. Not real-time: the
// constructor, Activate and Connect allocate and talk to the server; only the process callback
// runs on the server's real-time thread, and it does the renderer's work alone, timed.
class FJackClient
{
public:
	explicit FJackClient(const std::string& ClientName);
	~FJackClient();
	FJackClient(const FJackClient&) = delete;
	FJackClient& operator=(const FJackClient&) = delete;

	int32 GetSampleRate() const;
	int32 GetPeriodFrames() const;
	// The client's name as the server gave it (unique among its clients).
	std::string GetName() const;

	// Registers one output port per name, then starts the callback, which renders into them
	// with Renderer and records each callback's share of its period in Load and, for a period
	// that took a new orientation, the time from its OSC datagram to the callback's start in
	// TurnWaits.
	void Activate(const std::vector<std::string>& PortNames, FLiveRenderer& InRenderer, FPeriodShareHistogram& InLoad,
		FPeriodShareHistogram& InTurnWaits);

	// Stops the callback (the renderer and load may go after this); also done by the
	// destructor. Idempotent.
	void Deactivate();

	// The server's physical playback ports, in its order.
	std::vector<std::string> GetPlaybackPorts() const;
	// Connects output port Index (0-based) to the port named Destination; throws FProgramError
	// naming it when the server has no such port or refuses.
	void Connect(int32 Index, const std::string& Destination);

	int64 GetXruns() const { return NumXruns.load(std::memory_order_relaxed); }
	// True once the server has shut down or thrown the client out.
	bool IsShutDown() const { return bShutDown.load(std::memory_order_acquire); }

private:
	static int Process(jack_nframes_t NumFrames, void* Argument);
	static int OnXrun(void* Argument);
	static void OnShutdown(void* Argument);

	jack_client_t* Client = nullptr;
	std::vector<jack_port_t*> Ports;
	std::vector<float*> Buffers; // the ports' buffers of the current period, filled by Process
	FLiveRenderer* Renderer = nullptr;
	FPeriodShareHistogram* Load = nullptr;
	FPeriodShareHistogram* TurnWaits = nullptr;
	std::atomic<int64> NumXruns{0};
	std::atomic<bool> bShutDown{false};
	bool bActive = false;
};
