/*
 * Pins down the stored form of an ambisonics packet: a 4-byte sample count, the samples, then a
 * 4-byte channel count, with the rotations left out. Packets go through memory writers and readers
 * in both byte orders, and the bytes are compared with streams built by hand. The loading tests
 * cover how storage is sized and reused, and what remains of a packet when the count is negative,
 * too large or cut off. A refused count skips no bytes, so the channel count is then read from
 * whatever follows it.
 */
#include "AmbisonicsSoundfieldBuffer.h"
#include "Memory/Memory.h"
#include "Assertions/CheckRecorder.h"
#include "Serialization/ArraySerialization.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace
{
	const Vy::Math::TQuat<double> SomeRotation{0.1, -0.2, 0.3, 0.9};
	const Vy::Math::TQuat<double> OtherRotation{-0.5, 0.5, 0.5, 0.5};

	// The bit pattern, so that a float can take its place among the words of an expected stream.
	uint32 Bits(float Value)
	{
		return std::bit_cast<uint32>(Value);
	}

	// The stored form of 4-byte words, each reversed when bSwapped.
	TArray<uint8> Stream(const std::vector<uint32>& Words, bool bSwapped = false)
	{
		TArray<uint8> Bytes;
		for (uint32 Word : Words)
		{
			// Each word is reversed on its own, never the stream as a whole: 0x00000104 becomes
			// 0x04010000.
			const uint32 Stored = bSwapped ? __builtin_bswap32(Word) : Word;
			uint8 Raw[4];
			std::memcpy(Raw, &Stored, 4);
			Bytes.Append(Raw, 4);
		}
		return Bytes;
	}

	FAmbisonicsSoundfieldBuffer MakePacket(int32 NumSamples, int32 NumChannels, float First = 0.25f)
	{
		FAmbisonicsSoundfieldBuffer Packet;
		for (int32 Index = 0; Index < NumSamples; ++Index)
		{
			// Each sample has its own value, so a lost, repeated or shifted one shows up in a
			// comparison. Another First gives a packet that differs from its first sample on.
			Packet.AudioBuffer.Add(First * static_cast<float>(Index + 1) - 1.0f / 3.0f);
		}
		Packet.NumChannels = NumChannels;
		Packet.Rotation = SomeRotation;
		Packet.PreviousRotation = OtherRotation;
		return Packet;
	}

	TArray<uint8> Save(FAmbisonicsSoundfieldBuffer& Packet, bool bSwapped)
	{
		TArray<uint8> Bytes;
		FMemoryWriter Writer(Bytes);
		Writer.SetByteSwapping(bSwapped);
		Packet.Serialize(Writer);
		EXPECT_FALSE(Writer.IsError());
		return Bytes;
	}

	std::vector<float> Samples(const FAmbisonicsSoundfieldBuffer& Packet)
	{
		return std::vector<float>(Packet.AudioBuffer.begin(), Packet.AudioBuffer.end());
	}

	// Counts the size reports and takes every byte it is given.
	class FCountingArchive : public FArchive
	{
	public:
		// Only the length is used; the data pointer is never read, so nothing is stored or
		// changed.
		void Serialize(void*, int64 Length) override { SavedBytes += Length; }
		void CountBytes(SIZE_T InNum, SIZE_T InMax) override { Reports.push_back({InNum, InMax}); }

		int64 SavedBytes = 0;
		std::vector<std::pair<SIZE_T, SIZE_T>> Reports;
	};

	// The path a failed count check reports, compared as text: it has to follow the header if that
	// moves.
	constexpr const char* ArrayCheckFile = "Runtime/Core/Public/Serialization/ArraySerialization.h";
}

TEST(PacketSerialization, SavedBytesAreCountSamplesAndChannelCountInTheArchiveByteOrder)
{
	struct FCase
	{
		int32 NumSamples;
		int32 NumChannels;
	};
	// No samples; two frames of first order; one odd-length block of order 0.
	for (const FCase& Case : {FCase{0, 4}, FCase{8, 4}, FCase{3, 1}})
	{
		for (const bool bSwapped : {false, true})
		{
			FAmbisonicsSoundfieldBuffer Packet = MakePacket(Case.NumSamples, Case.NumChannels);
			std::vector<uint32> Words{static_cast<uint32>(Case.NumSamples)};
			for (float Sample : Packet.AudioBuffer)
			{
				Words.push_back(Bits(Sample));
			}
			// The channel count comes after the samples, so with a sample count of 0 it is the
			// second of just two words.
			Words.push_back(static_cast<uint32>(Case.NumChannels));

			const TArray<uint8> Saved = Save(Packet, bSwapped);
			EXPECT_EQ(Saved.Num(), 8 + 4 * Case.NumSamples);
			EXPECT_EQ(Saved, Stream(Words, bSwapped)) << Case.NumSamples << " samples, swapped " << bSwapped;
			EXPECT_EQ(Packet.Rotation, SomeRotation);
		}
	}
}

TEST(PacketSerialization, SwappingReversesEachValueAsOneFourByteUnit)
{
	FAmbisonicsSoundfieldBuffer Packet;
	Packet.AudioBuffer.Add(std::bit_cast<float>(0x3F112233u));
	Packet.NumChannels = 0x00000104;
	// Swapped, the most significant byte comes first: the count 1 is 0 0 0 1 and the channel count
	// 0x104 is 0 0 1 4. All three values have unequal bytes, so a missing or doubled swap cannot
	// go unnoticed.
	EXPECT_EQ(Save(Packet, true), TArray<uint8>({0, 0, 0, 1, 0x3F, 0x11, 0x22, 0x33, 0, 0, 1, 4}));
	EXPECT_EQ(Save(Packet, false), TArray<uint8>({1, 0, 0, 0, 0x33, 0x22, 0x11, 0x3F, 4, 1, 0, 0}));
}

TEST(PacketSerialization, LoadingGivesBackSamplesAndChannelsAndKeepsRotations)
{
	for (const bool bSwapped : {false, true})
	{
		FAmbisonicsSoundfieldBuffer Source = MakePacket(36, 36);
		Source.AudioBuffer[5] = std::bit_cast<float>(0x7FC00001u); // a NaN payload survives too
		const TArray<uint8> Saved = Save(Source, bSwapped);

		// Starts with another count, channel number and sample values than the source, so anything
		// wrongly kept is seen.
		FAmbisonicsSoundfieldBuffer Loaded = MakePacket(7, 9, 5.0f);
		const Vy::Math::TQuat<double> KeptRotation{0.0, 0.0, 1.0, 0.0};
		Loaded.Rotation = KeptRotation;
		Loaded.PreviousRotation = KeptRotation;
		FMemoryReader Reader(Saved);
		Reader.SetByteSwapping(bSwapped);
		Loaded.Serialize(Reader);

		EXPECT_FALSE(Reader.IsError());
		EXPECT_EQ(Reader.Tell(), Saved.Num());
		ASSERT_EQ(Loaded.AudioBuffer.Num(), 36);
		// Compared as bytes because sample 5 is a NaN, which is unequal even to itself.
		EXPECT_EQ(std::memcmp(Loaded.AudioBuffer.GetData(), Source.AudioBuffer.GetData(), 36 * sizeof(float)), 0);
		EXPECT_EQ(Loaded.NumChannels, 36);
		EXPECT_EQ(Loaded.Rotation, KeptRotation);
		EXPECT_EQ(Loaded.PreviousRotation, KeptRotation);
	}
}

TEST(PacketSerialization, LoadingACountOfZeroEmptiesAndReleasesTheSamples)
{
	FAmbisonicsSoundfieldBuffer Packet = MakePacket(10, 1);
	const TArray<uint8> Saved = Stream({0, 4});
	FMemoryReader Reader(Saved);
	// Begins after the packet and stream are built, so the single free counted below is the
	// release of the ten old samples.
	const FScopedAllocationCounter Counter;
	Packet.Serialize(Reader);
	EXPECT_FALSE(Reader.IsError());
	EXPECT_EQ(Packet.AudioBuffer.Num(), 0);
	EXPECT_EQ(Packet.AudioBuffer.Max(), 0);
	EXPECT_EQ(Counter.Frees(), 1u);
	EXPECT_EQ(Packet.NumChannels, 4);
}

TEST(PacketSerialization, LoadingSizesTheStorageToTheCountAndReusesStorageThatFits)
{
	FAmbisonicsSoundfieldBuffer Source = MakePacket(8, 4);
	const TArray<uint8> Saved = Save(Source, false);

	FAmbisonicsSoundfieldBuffer Reused;
	Reused.AudioBuffer.Reserve(8);
	ASSERT_EQ(Reused.AudioBuffer.Max(), 8);
	{
		FMemoryReader Reader(Saved);
		const FScopedAllocationCounter Counter;
		Reused.Serialize(Reader);
		// Storage for exactly 8 samples is already there, so loading 8 must not allocate.
		EXPECT_EQ(Counter.Allocations(), 0u);
	}
	EXPECT_EQ(Samples(Reused), Samples(Source));

	// A larger packet shrinks to exactly what the count needs (3 floats quantise to 4).
	FAmbisonicsSoundfieldBuffer Small = MakePacket(3, 1);
	const TArray<uint8> SmallSaved = Save(Small, false);
	FAmbisonicsSoundfieldBuffer Large = MakePacket(100, 4);
	FMemoryReader Reader(SmallSaved);
	Large.Serialize(Reader);
	// Three floats take 12 bytes, which the allocator rounds up to 16, room for 4; the old room
	// for 100 is given back.
	EXPECT_EQ(Large.AudioBuffer.Max(), 4);
	EXPECT_EQ(Samples(Large), Samples(Small));
}

TEST(PacketSerialization, TheArraySizesAreReportedFirst)
{
	FAmbisonicsSoundfieldBuffer Packet;
	Packet.AudioBuffer.Empty(12);
	Packet.AudioBuffer.AddZeroed(5);
	FCountingArchive Archive;
	Packet.Serialize(Archive);
	ASSERT_EQ(Archive.Reports.size(), 1u);
	// Sizes are in bytes: 5 samples in use are 20, and the 12 reserved are 48.
	EXPECT_EQ(Archive.Reports[0], (std::pair<SIZE_T, SIZE_T>(20, 48)));
	EXPECT_EQ(Archive.SavedBytes, 8 + 4 * 5);
}

// Every refusal: the archive in error, the samples (contents and storage) as they were, nothing
// allocated, NumChannels read from the 4 bytes after the count.
TEST(PacketSerialization, BadStoredCountsAreRefusedWithoutTouchingTheSamples)
{
	struct FCase
	{
		const char* Name;
		std::vector<uint32> Words;
		bool bSizeLimited;
		bool bAlreadyInError;
		int32 ExpectedNumChannels;
		int ExpectedArrayChecks;
	};
	// The 8 GiB case needs its size worked out in 64 bits: 0x7FFFFFFF · 4 wraps to −4 in a signed
	// 32-bit integer, which would seem to fit the 4 bytes left. In the case one sample short, 4
	// samples need 16 bytes and only 12 follow.
	const FCase Cases[] = {
		{"count -1", {0xFFFFFFFFu, 9}, false, false, 9, 1},
		{"most negative count", {0x80000000u, 9}, true, false, 9, 1},
		{"already in error", {2, 0x00000011u, 0x3F800000u, 4}, false, true, 0x11, 0},
		{"count needing one sample more than remains", {4, 0x00000022u, 0x3F800000u, 4}, false, false, 0x22, 0},
		{"count needing 8 GiB of a 4-byte remainder", {0x7FFFFFFFu, 5}, false, false, 5, 0},
		{"huge count on a size-limited archive", {0x7FFFFFFFu, 5}, true, false, 5, 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FAmbisonicsSoundfieldBuffer Packet = MakePacket(6, 3);
		const std::vector<float> Before = Samples(Packet);
		const int32 MaxBefore = Packet.AudioBuffer.Max();
		const TArray<uint8> Saved = Stream(Case.Words);
		FMemoryReader Reader(Saved);
		Reader.SetSizeLimited(Case.bSizeLimited);
		if (Case.bAlreadyInError)
		{
			// With the error set beforehand the count and channel count are still read, which is
			// why 0x11 is expected; just the samples are left alone.
			Reader.SetError();
		}

		const FScopedCheckRecorder Recorder;
		// Starts once the packet, stream and reader exist, so it sees only what loading allocates.
		const FScopedAllocationCounter Counter;
		Packet.Serialize(Reader);

		EXPECT_TRUE(Reader.IsError());
		EXPECT_EQ(Counter.Allocations(), 0u);
		EXPECT_EQ(Samples(Packet), Before);
		EXPECT_EQ(Packet.AudioBuffer.Max(), MaxBefore);
		EXPECT_EQ(Packet.NumChannels, Case.ExpectedNumChannels);
		EXPECT_EQ(Packet.Rotation, SomeRotation);
		// A negative count fails a check as well as setting the error; a count that is too large
		// sets the error alone. The total below shows that no other check fires.
		EXPECT_EQ(Recorder.Count("SerializeNum >= 0"), Case.ExpectedArrayChecks);
		EXPECT_EQ(static_cast<int>(Recorder.GetReports().size()), Case.ExpectedArrayChecks);
		for (const FCheckReport& Report : Recorder.GetReports())
		{
			EXPECT_EQ(Report.File, ArrayCheckFile);
		}
	}
}

TEST(PacketSerialization, TheSizeLimitRefusesOneSampleAboveItAndAcceptsTheLimit)
{
	for (const int32 Count : {MaxSizeLimitedArrayNum, MaxSizeLimitedArrayNum + 1})
	{
		// Real data of that length, so that only the limit can refuse it.
		TArray<uint8> Saved;
		{
			FMemoryWriter Writer(Saved);
			FAmbisonicsSoundfieldBuffer Source;
			Source.AudioBuffer.AddZeroed(Count);
			// A recognisable pattern in the first sample: after a refusal these four bytes are
			// read as the channel count and give 7.
			Source.AudioBuffer[0] = std::bit_cast<float>(7u);
			Source.NumChannels = 16;
			Source.Serialize(Writer);
		}
		for (const bool bSizeLimited : {false, true})
		{
			FAmbisonicsSoundfieldBuffer Packet = MakePacket(2, 1);
			FMemoryReader Reader(Saved);
			Reader.SetSizeLimited(bSizeLimited);
			Packet.Serialize(Reader);
			// Of the four combinations only one is refused, the larger count on a limited archive;
			// the limit itself is still allowed.
			const bool bRefused = bSizeLimited && Count > MaxSizeLimitedArrayNum;
			EXPECT_EQ(Reader.IsError(), bRefused) << Count << " limited " << bSizeLimited;
			EXPECT_EQ(Packet.AudioBuffer.Num(), bRefused ? 2 : Count);
			// A refused count leaves the first sample's bits to be read as the channel count.
			EXPECT_EQ(Packet.NumChannels, bRefused ? 7 : 16);
		}
	}
}

TEST(PacketSerialization, TruncatedStreamsEndInErrorAndNeverAllocateForMissingData)
{
	FAmbisonicsSoundfieldBuffer Source = MakePacket(8, 4);
	const TArray<uint8> Saved = Save(Source, false);
	// 4 bytes of count, 8 · 4 of samples and 4 of channel count, which puts the boundaries tested
	// below at 4 and 36.
	ASSERT_EQ(Saved.Num(), 40);
	for (int32 Length = 0; Length < Saved.Num(); ++Length)
	{
		SCOPED_TRACE(Length);
		// Five samples differ from both 0 and the stored 8, so emptied, untouched and loaded
		// packets can be told apart.
		FAmbisonicsSoundfieldBuffer Packet = MakePacket(5, 1);
		FMemoryReader Reader(Saved.GetData(), Length);
		const FScopedAllocationCounter Counter;
		Packet.Serialize(Reader);
		EXPECT_TRUE(Reader.IsError());
		if (Length < 4)
		{
			// The count itself is missing: it reads as 0, which empties the packet.
			EXPECT_EQ(Packet.AudioBuffer.Num(), 0);
			// Even with 1 to 3 bytes of the count present, none of them is used as a partial
			// value.
			EXPECT_EQ(Counter.Allocations(), 0u);
		}
		else if (Length < 36)
		{
			// Fewer sample bytes than the count announces: refused before any allocation.
			EXPECT_EQ(Packet.AudioBuffer.Num(), 5);
			EXPECT_EQ(Counter.Allocations(), 0u);
		}
		else
		{
			// All samples present, the channel count cut off: it reads as 0.
			EXPECT_EQ(Samples(Packet), Samples(Source));
			EXPECT_EQ(Packet.NumChannels, 0);
		}
	}
}

TEST(PacketSerialization, ACountThatExactlyUsesTheRemainingBytesIsLoaded)
{
	// Three samples announced, three words follow: the last of them is taken as a sample, and
	// the channel count then runs past the end.
	const TArray<uint8> Saved = Stream({3, Bits(1.0f), Bits(2.0f), 4});
	FAmbisonicsSoundfieldBuffer Packet;
	FMemoryReader Reader(Saved);
	Packet.Serialize(Reader);
	EXPECT_TRUE(Reader.IsError());
	// Three samples need 12 bytes and exactly 12 remain, so the size test must accept equality.
	// The word 4, meant as the channel count, ends up as the third sample.
	EXPECT_EQ(Samples(Packet), (std::vector<float>{1.0f, 2.0f, std::bit_cast<float>(4u)}));
	EXPECT_EQ(Packet.NumChannels, 0);
}

TEST(PacketSerialization, ASavingArchiveAlreadyInErrorGetsTheCountAndChannelsOnly)
{
	FAmbisonicsSoundfieldBuffer Packet = MakePacket(2, 1);
	TArray<uint8> Saved;
	FMemoryWriter Writer(Saved);
	Writer.SetError();
	Packet.Serialize(Writer);
	// The count still says 2 although no samples follow, so these 8 bytes do not form a packet
	// that loads: 2 samples need 8 bytes and only 4 remain.
	EXPECT_EQ(Saved, Stream({2, 1}));
}
