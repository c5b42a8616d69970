#include "FrameRing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
	// Frames of 3 channels holding 3k, 3k + 1, 3k + 2 for frame k.
	std::vector<float> CountingFrames(int64_t First, int32 NumFrames)
	{
		std::vector<float> Frames(static_cast<size_t>(3 * NumFrames));
		for (size_t Sample = 0; Sample < Frames.size(); ++Sample)
		{
			Frames[Sample] = static_cast<float>(3 * First + static_cast<int64_t>(Sample));
		}
		return Frames;
	}

	TEST(FrameRing, TakesWhatFitsAndGivesWhatIsThereAcrossTheWrap)
	{
		FFrameRing Ring(3, 10);
		EXPECT_EQ(Ring.Write(CountingFrames(0, 7).data(), 7), 7);
		std::vector<float> Read(3 * 10);
		EXPECT_EQ(Ring.Read(Read.data(), 5), 5);
		EXPECT_EQ(std::vector<float>(Read.begin(), Read.begin() + 15), CountingFrames(0, 5));
		// 2 held, 8 free: 8 of 9 are taken, wrapping past the end of the storage.
		EXPECT_EQ(Ring.GetNumFree(), 8);
		EXPECT_EQ(Ring.Write(CountingFrames(7, 9).data(), 9), 8);
		EXPECT_EQ(Ring.GetNumFree(), 0);
		EXPECT_EQ(Ring.Write(CountingFrames(15, 1).data(), 1), 0);
		EXPECT_EQ(Ring.Read(Read.data(), 20), 10);
		EXPECT_EQ(Read, CountingFrames(5, 10));
		EXPECT_EQ(Ring.Read(Read.data(), 1), 0);
		EXPECT_FALSE(Ring.IsClosed());
		Ring.Close();
		EXPECT_TRUE(Ring.IsClosed());
	}

	// One thread writes a count in chunks of changing size, another reads in periods of
	// another size without ever waiting for it: every frame arrives once, in order, whole.
	TEST(FrameRing, CarriesEveryFrameInOrderBetweenTwoThreads)
	{
		constexpr int64_t NumFrames = 200000;
		FFrameRing Ring(3, 257);
		std::thread Producer([&Ring] {
			int64_t Written = 0;
			for (int32 Chunk = 1; Written < NumFrames; Chunk = Chunk % 97 + 1)
			{
				const int32 Count = static_cast<int32>(std::min<int64_t>(Chunk, NumFrames - Written));
				const std::vector<float> Frames = CountingFrames(Written, Count);
				for (int32 Taken = 0; Taken < Count;)
				{
					Taken += Ring.Write(Frames.data() + 3 * Taken, Count - Taken);
				}
				Written += Count;
			}
			Ring.Close();
		});
		std::vector<float> Period(3 * 64);
		int64_t NumRead = 0;
		bool bInOrder = true;
		while (true)
		{
			const bool bClosed = Ring.IsClosed();
			const int32 Got = Ring.Read(Period.data(), 64);
			for (int32 Sample = 0; Sample < 3 * Got; ++Sample)
			{
				bInOrder = bInOrder && Period[static_cast<size_t>(Sample)] == static_cast<float>(3 * NumRead + Sample);
			}
			NumRead += Got;
			if (bClosed && Got == 0)
			{
				break;
			}
		}
		Producer.join();
		EXPECT_TRUE(bInOrder);
		EXPECT_EQ(NumRead, NumFrames);
	}
}
