#include "OscReceiver.h"

#include "MonotonicClock.h"
#include "ProgramError.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

FOscReceiver::FOscReceiver(int Port, FOrientationHandoff& InHandoff) : Handoff(InHandoff)
{
	const std::string Where = "127.0.0.1:" + std::to_string(Port);
	Socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	sockaddr_in Address{};
	Address.sin_family = AF_INET;
	Address.sin_port = htons(static_cast<uint16_t>(Port));
	Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (Socket < 0 || bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) != 0)
	{
		const std::string Reason = std::strerror(errno);
		if (Socket >= 0)
		{
			close(Socket);
		}
		throw FProgramError("cannot listen for OSC on " + Where + ": " + Reason + " (choose another --osc-port)");
	}
	Thread = std::thread([this] { Receive(); });
}

FOscReceiver::~FOscReceiver()
{
	bStopping.store(true, std::memory_order_relaxed);
	Thread.join();
	close(Socket);
}

FOscCounts FOscReceiver::GetCounts() const
{
	return FOscCounts{NumAccepted.load(std::memory_order_relaxed), NumMalformed.load(std::memory_order_relaxed),
		NumOutOfRange.load(std::memory_order_relaxed)};
}

bool FOscReceiver::GetLastOrientation(Vy::Math::TQuat<double>& OutOrientation) const
{
	Shown.Take(LastShown);
	OutOrientation = LastShown.Orientation;
	return NumAccepted.load(std::memory_order_relaxed) > 0;
}

void FOscReceiver::Receive()
{
	// A head turn is heard a period after it arrives only if this thread wakes at once when a
	// datagram comes, however busy the machine: the lowest real-time priority, below the audio
	// thread's. Without the privilege it runs as any thread.
	const sched_param Priority{1};
	pthread_setschedparam(pthread_self(), SCHED_FIFO, &Priority);

	// The largest UDP payload: a datagram is one OSC packet.
	std::vector<unsigned char> Packet(65536);
	pollfd Waiting{Socket, POLLIN, 0};
	while (!bStopping.load(std::memory_order_relaxed))
	{
		// A tenth of a second at most between looks at bStopping.
		if (poll(&Waiting, 1, 100) <= 0)
		{
			continue;
		}
		const ssize_t NumBytes = recv(Socket, Packet.data(), Packet.size(), 0);
		if (NumBytes < 0)
		{
			continue;
		}
		const double ReceivedSeconds = MonotonicSeconds();
		const FOscCounts Counts = ReadOscOrientations(Packet.data(), static_cast<std::size_t>(NumBytes),
			[this, ReceivedSeconds](const Vy::Math::TQuat<double>& Orientation) {
				Handoff.Publish(FHandedOrientation{Orientation, ReceivedSeconds});
				Shown.Publish(FHandedOrientation{Orientation, ReceivedSeconds});
			});
		NumAccepted.fetch_add(Counts.Accepted, std::memory_order_relaxed);
		NumMalformed.fetch_add(Counts.Malformed, std::memory_order_relaxed);
		NumOutOfRange.fetch_add(Counts.OutOfRange, std::memory_order_relaxed);
	}
}
