/*
 * Counts durations in fine bins and derives percentiles from a copy of the counts, so that all the
 * percentiles of one summary rest on the same numbers.
 */
#include "PeriodShareHistogram.h"

#include <algorithm>
#include <cmath>

void FPeriodShareHistogram::Record(double Fraction)
{
	const double Percent = 100.0 * Fraction;
	// A bin includes its upper edge: 50 % gives ceil(5000) - 1 = 4999, whose edge (4999 + 1) / 100
	// is 50 again. Zero would give -1, hence the max.
	const int32 Bin = Percent >= 200.0 ? NumBins : std::max(0, static_cast<int32>(std::ceil(Percent * 100.0)) - 1);
	Bins[Bin].store(Bins[Bin].load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
	if (Percent > Maximum.load(std::memory_order_relaxed))
	{
		Maximum.store(Percent, std::memory_order_relaxed);
	}
}

FPeriodShareSummary FPeriodShareHistogram::Summarise() const
{
	FPeriodShareSummary Summary;
	std::array<uint32, NumBins + 1> Counts;
	int64 Total = 0;
	for (int32 Bin = 0; Bin <= NumBins; ++Bin)
	{
		Counts[Bin] = Bins[Bin].load(std::memory_order_relaxed);
		Total += Counts[Bin];
	}
	Summary.NumRecorded = Total;
	Summary.Maximum = Maximum.load(std::memory_order_relaxed);
	if (Total == 0)
	{
		return Summary;
	}
	// The upper edge of the bin that holds the callback of rank ceil(Share · Total), never
	// beyond the maximum seen.
	const auto At = [&](double Share) {
		const int64 Rank = std::max<int64>(1, static_cast<int64>(std::ceil(Share * static_cast<double>(Total))));
		int64 Seen = 0;
		for (int32 Bin = 0; Bin < NumBins; ++Bin)
		{
			Seen += Counts[Bin];
			if (Seen >= Rank)
			{
				return std::min(Summary.Maximum, (Bin + 1) / 100.0);
			}
		}
		// The rank lies in the last bin, which has no upper edge, so the maximum stands in for it.
		return Summary.Maximum;
	};
	Summary.Median = At(0.5);
	Summary.Percentile99 = At(0.99);
	Summary.Percentile999 = At(0.999);
	return Summary;
}
