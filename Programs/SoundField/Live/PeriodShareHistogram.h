// Durations as shares of the audio period (how long the callback takes, how long a head turn
// waits to be heard): a histogram the callback fills without locks and any other thread reads.
#pragma once

#include "CoreTypes.h"

#include <array>
#include <atomic>

struct FPeriodShareSummary
{
	int64 NumRecorded = 0;
	// Percent of the period; a percentile is the upper edge of its histogram bin (0.01 %).
	double Median = 0.0;
	double Percentile99 = 0.0;
	double Percentile999 = 0.0;
	double Maximum = 0.0;
};

// Bins of 0.01 % of the period up to 200 %, one more for anything beyond; the maximum is kept
// exactly. Record is wait-free (relaxed atomic stores, one writer: the callback) and allocates
// nothing; Summarise may run on any thread at any time and sees every duration recorded before
// it, give or take the one in flight.
class FPeriodShareHistogram
{
public:
	// Writer: one duration of Fraction of the period (1 = the whole period).
	void Record(double Fraction);

	FPeriodShareSummary Summarise() const;

private:
	static constexpr int32 NumBins = 20000;

	std::array<std::atomic<uint32>, NumBins + 1> Bins{};
	std::atomic<double> Maximum{0.0};
};
