/*
 * Connects the live renderer to a JACK server. The constructor opens the client and sets its
 * callbacks, Activate registers the ports and starts the processing, and from then on the server
 * calls Process once per period to render into the ports' buffers and record the timing. The
 * static callbacks get the object back through the pointer given at registration, and xruns and
 * shutdown reach other threads through atomics.
 */
#include "JackClient.h"

#include "MonotonicClock.h"
#include "ProgramError.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace
{
	// libjack's own messages would interleave with the status line: the program says what
	// went wrong itself.
	void Silent(const char*) {}
}

FJackClient::FJackClient(const std::string& ClientName)
{
	// Set before the client is opened, so that messages from a failed open are silenced too.
	jack_set_error_function(Silent);
	jack_set_info_function(Silent);
	jack_status_t Status{};
	Client = jack_client_open(ClientName.c_str(), JackNoStartServer, &Status);
	if (Client == nullptr)
	{
		const char* Server = std::getenv("JACK_DEFAULT_SERVER");
		const std::string Named = Server != nullptr ? std::string(" named '") + Server + "'" : std::string();
		throw FProgramError((Status & JackServerFailed) != 0
				? "no JACK server" + Named + " is running: start one (jackd, or PipeWire's JACK layer) first"
				: "the JACK server" + Named + " refused the client (status 0x" + std::to_string(Status) + ")");
	}
	// Registered before jack_activate, as JACK requires. The server keeps the pointer to this
	// object, which therefore has to stay at its address until the client is closed.
	jack_set_process_callback(Client, Process, this);
	jack_set_xrun_callback(Client, OnXrun, this);
	jack_on_shutdown(Client, OnShutdown, this);
}

FJackClient::~FJackClient()
{
	// The callback has to end before the members it uses are destroyed.
	Deactivate();
	jack_client_close(Client);
}

void FJackClient::Deactivate()
{
	if (bActive)
	{
		jack_deactivate(Client);
		bActive = false;
	}
}

int32 FJackClient::GetSampleRate() const
{
	return static_cast<int32>(jack_get_sample_rate(Client));
}

int32 FJackClient::GetPeriodFrames() const
{
	return static_cast<int32>(jack_get_buffer_size(Client));
}

std::string FJackClient::GetName() const
{
	return jack_get_client_name(Client);
}

void FJackClient::Activate(const std::vector<std::string>& PortNames, FLiveRenderer& InRenderer, FPeriodShareHistogram& InLoad,
	FPeriodShareHistogram& InTurnWaits)
{
	for (const std::string& Name : PortNames)
	{
		jack_port_t* Port =
			jack_port_register(Client, Name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput | JackPortIsTerminal, 0);
		if (Port == nullptr)
		{
			throw FProgramError("the JACK server refused the output port '" + Name + "'");
		}
		Ports.push_back(Port);
	}
	// Sized here so that Process just overwrites the entries and allocates nothing on the
	// real-time thread.
	Buffers.assign(Ports.size(), nullptr);
	// The pointers are set before jack_activate, since the callback can run before that call
	// returns.
	Renderer = &InRenderer;
	Load = &InLoad;
	TurnWaits = &InTurnWaits;
	if (jack_activate(Client) != 0)
	{
		throw FProgramError("the JACK server would not start the client's callback");
	}
	bActive = true;
}

std::vector<std::string> FJackClient::GetPlaybackPorts() const
{
	std::vector<std::string> Names;
	// Playback ports take audio in, hence the input flag. JACK returns null when no port matches,
	// which gives an empty list.
	if (const char** Found = jack_get_ports(Client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput))
	{
		for (const char** Name = Found; *Name != nullptr; ++Name)
		{
			Names.emplace_back(*Name);
		}
		jack_free(Found);
	}
	return Names;
}

void FJackClient::Connect(int32 Index, const std::string& Destination)
{
	if (jack_port_by_name(Client, Destination.c_str()) == nullptr)
	{
		throw FProgramError("the JACK server has no port '" + Destination + "' (jack_lsp lists them)");
	}
	const int Result = jack_connect(Client, jack_port_name(Ports[static_cast<size_t>(Index)]), Destination.c_str());
	// EEXIST means that the two ports are connected already, which counts as success.
	if (Result != 0 && Result != EEXIST)
	{
		throw FProgramError("the JACK server would not connect '" + std::string(jack_port_name(Ports[static_cast<size_t>(Index)]))
			+ "' to '" + Destination + "'");
	}
}

int FJackClient::Process(jack_nframes_t NumFrames, void* Argument)
{
	FJackClient& Self = *static_cast<FJackClient*>(Argument);
	const double Start = MonotonicSeconds();
	for (size_t Port = 0; Port < Self.Ports.size(); ++Port)
	{
		// Fetched anew in each period, because JACK does not promise the same buffer address from
		// one period to the next.
		Self.Buffers[Port] = static_cast<float*>(jack_port_get_buffer(Self.Ports[Port], NumFrames));
	}
	Self.Renderer->Render(static_cast<int32>(NumFrames), Self.Buffers.data());
	// For example, 480 frames at 48000 Hz make a period of 10 ms, so a callback that takes 3 ms is
	// recorded as 0.3.
	const double Period = static_cast<double>(NumFrames) / static_cast<double>(jack_get_sample_rate(Self.Client));
	Self.Load->Record((MonotonicSeconds() - Start) / Period);
	// A datagram that came while this callback ran, before it took the orientation, waited
	// no time at all.
	double ReceivedSeconds = 0.0;
	if (Self.Renderer->TookOrientation(ReceivedSeconds))
	{
		// With the same 10 ms period, a datagram received 4 ms before the callback's start is
		// recorded as 0.4.
		Self.TurnWaits->Record(std::max(0.0, Start - ReceivedSeconds) / Period);
	}
	return 0;
}

int FJackClient::OnXrun(void* Argument)
{
	FJackClient& Self = *static_cast<FJackClient*>(Argument);
	Self.NumXruns.fetch_add(1, std::memory_order_relaxed);
	return 0;
}

void FJackClient::OnShutdown(void* Argument)
{
	static_cast<FJackClient*>(Argument)->bShutDown.store(true, std::memory_order_release);
}
