#include "PeriodShareHistogram.h"

#include <gtest/gtest.h>

namespace
{
	TEST(PeriodShareHistogram, PercentilesAreTheUpperEdgesOfTheirBinsAndTheMaximumIsExact)
	{
		FPeriodShareHistogram Load;
		EXPECT_EQ(Load.Summarise().NumRecorded, 0);
		// 1000 callbacks, the k-th (1-based) at (k − 0.5) / 100 % of the period: inside the bin
		// that ends at k / 100 %.
		for (int Callback = 1; Callback <= 1000; ++Callback)
		{
			Load.Record((Callback - 0.5) / 10000.0);
		}
		Load.Record(2.5); // 250 %: beyond the bins
		const FPeriodShareSummary Summary = Load.Summarise();
		EXPECT_EQ(Summary.NumRecorded, 1001);
		// Rank 501 of 1001 is the callback at 5.005 %, in the bin up to 5.01 %.
		EXPECT_DOUBLE_EQ(Summary.Median, 5.01);
		// Rank 991: 9.905 %; rank 1000: 9.995 %.
		EXPECT_DOUBLE_EQ(Summary.Percentile99, 9.91);
		EXPECT_DOUBLE_EQ(Summary.Percentile999, 10.0);
		EXPECT_DOUBLE_EQ(Summary.Maximum, 250.0);
	}

	TEST(PeriodShareHistogram, APercentileNeverPassesTheMaximum)
	{
		FPeriodShareHistogram Load;
		Load.Record(0.123456);
		const FPeriodShareSummary Summary = Load.Summarise();
		EXPECT_DOUBLE_EQ(Summary.Maximum, 12.3456);
		EXPECT_DOUBLE_EQ(Summary.Median, 12.3456);
		EXPECT_DOUBLE_EQ(Summary.Percentile999, 12.3456);
	}
}
