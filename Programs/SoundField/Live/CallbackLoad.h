// How long the audio callback takes, as a share of its period: a histogram the callback fills
// without locks and any other thread reads.
#pragma once

#include "CoreTypes.h"

#include <array>
#include <atomic>

struct FLoadSummary
{
	int64 NumCallbacks = 0;
	// Percent of the period; a percentile is the upper edge of its histogram bin (0.01 %).
	double Median = 0.0;
	double Percentile99 = 0.0;
	double Percentile999 = 0.0;
	double Maximum = 0.0;
};

// Bins of 0.01 % of the period up to 200 %, one more for anything beyond; the maximum is kept
// exactly. Record is wait-free (relaxed atomic stores, one writer: the callback) and allocates
// nothing; Summarise may run on any thread at any time and sees every callback recorded before
// it, give or take the one in flight.
class FCallbackLoad
{
public:
	// Writer: one callback that took Fraction of its period (1 = the whole period).
	void Record(double Fraction);

	FLoadSummary Summarise() const;

private:
	static constexpr int32 NumBins = 20000;

	std::array<std::atomic<uint32>, NumBins + 1> Bins{};
	std::atomic<double> Maximum{0.0};
};
