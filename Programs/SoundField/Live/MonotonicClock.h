// Seconds on the monotonic clock, the one time base of the live threads: safe on the audio
// thread (no lock, no allocation; a read of the kernel's clock page).
#pragma once

#include <time.h>

inline double MonotonicSeconds()
{
	timespec Time{};
	clock_gettime(CLOCK_MONOTONIC, &Time);
	return static_cast<double>(Time.tv_sec) + 1e-9 * static_cast<double>(Time.tv_nsec);
}
