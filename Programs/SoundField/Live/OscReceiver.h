// The OSC thread: head-tracker messages on a UDP port of 127.0.0.1, handed to the audio
// callback through an orientation hand-off.
#pragma once

#include "OrientationHandoff.h"
#include "OscOrientation.h"

#include <atomic>
#include <thread>

// Binds 127.0.0.1:Port in the constructor (throws FProgramError with one line when it cannot)
// and reads messages on a thread of its own until destroyed. Each accepted orientation is
// published to Handoff with the time its datagram was received; a malformed or out-of-range
// message is counted and goes no further.
class FOscReceiver
{
public:
	FOscReceiver(int Port, FOrientationHandoff& InHandoff);
	~FOscReceiver();
	FOscReceiver(const FOscReceiver&) = delete;
	FOscReceiver& operator=(const FOscReceiver&) = delete;

	// Any thread.
	FOscCounts GetCounts() const;
	// The last accepted orientation and whether there was one. Any thread.
	bool GetLastOrientation(Vy::Math::TQuat<double>& OutOrientation) const;

private:
	void Receive();

	FOrientationHandoff& Handoff;
	int Socket = -1;
	std::atomic<bool> bStopping{false};
	std::atomic<int64_t> NumAccepted{0};
	std::atomic<int64_t> NumMalformed{0};
	std::atomic<int64_t> NumOutOfRange{0};
	// The last accepted orientation, for the status line: its own hand-off, read by the main
	// thread.
	mutable FOrientationHandoff Shown;
	mutable FHandedOrientation LastShown;
	std::thread Thread;
};
