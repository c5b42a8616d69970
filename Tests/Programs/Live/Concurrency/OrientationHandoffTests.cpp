#include "OrientationHandoff.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
	using FQuat = Vy::Math::TQuat<double>;

	TEST(OrientationHandoff, GivesTheLatestOnceAndNothingBeforeAPublish)
	{
		FOrientationHandoff Handoff;
		FHandedOrientation Taken{FQuat(9, 9, 9, 9), 9.0};
		EXPECT_FALSE(Handoff.Take(Taken));
		EXPECT_EQ(Taken.Orientation, FQuat(9, 9, 9, 9));
		Handoff.Publish({FQuat(1, 0, 0, 0), 1.0});
		Handoff.Publish({FQuat(0, 1, 0, 0), 2.0});
		EXPECT_TRUE(Handoff.Take(Taken));
		EXPECT_EQ(Taken.Orientation, FQuat(0, 1, 0, 0));
		EXPECT_EQ(Taken.ReceivedSeconds, 2.0);
		EXPECT_FALSE(Handoff.Take(Taken));
		Handoff.Publish({FQuat(0, 0, 1, 0), 3.0});
		EXPECT_TRUE(Handoff.Take(Taken));
		EXPECT_EQ(Taken.Orientation, FQuat(0, 0, 1, 0));
	}

	// A writer publishes (k, k, k, k) received at k for k = 1 … N while a reader takes: every
	// orientation taken is whole (never parts of two, its time its own), never older than the
	// one before, and the last is N.
	TEST(OrientationHandoff, NeverTearsOrGoesBackBetweenTwoThreads)
	{
		constexpr int NumPublished = 100000;
		FOrientationHandoff Handoff;
		std::thread Writer([&Handoff] {
			for (int Index = 1; Index <= NumPublished; ++Index)
			{
				const double Value = Index;
				Handoff.Publish({FQuat(Value, Value, Value, Value), Value});
			}
		});
		double Last = 0.0;
		bool bWhole = true;
		bool bForward = true;
		while (Last < NumPublished)
		{
			FHandedOrientation Handed;
			if (Handoff.Take(Handed))
			{
				const FQuat& Taken = Handed.Orientation;
				bWhole = bWhole && Taken.X == Taken.Y && Taken.Y == Taken.Z && Taken.Z == Taken.W
					&& Handed.ReceivedSeconds == Taken.W;
				bForward = bForward && Taken.W > Last;
				Last = Taken.W;
			}
		}
		Writer.join();
		EXPECT_TRUE(bWhole);
		EXPECT_TRUE(bForward);
		EXPECT_EQ(Last, NumPublished);
	}
}
