// The array transfer in one piece gives exactly the bytes, values, errors and zeros of the
// transfer one value at a time, on archives that tell what remains, archives that cannot, a
// writer short of room, in both byte orders, cut off at every length.
#include "AmbisonicsSoundfieldBuffer.h"
#include "Memory/Memory.h"
#include "KernelTestData.h"
#include "Serialization/ArraySerialization.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace
{
	// The array's archive form one value at a time, as it was before the transfer in one piece.
	template <typename ElementType, typename AllocatorType>
	void SerializeOneByOne(FArchive& Ar, TArray<ElementType, AllocatorType>& Array)
	{
		int32 SerializeNum = Ar.IsLoading() ? 0 : Array.Num();
		Ar << SerializeNum;
		if (SerializeNum == 0)
		{
			if (Ar.IsLoading())
			{
				Array.Empty();
			}
			return;
		}
		const int64 RemainingBytes = Ar.IsLoading() ? Ar.GetRemainingBytes() : FArchive::UnknownRemainingBytes;
		if (Ar.IsError() || SerializeNum < 0
			|| (RemainingBytes != FArchive::UnknownRemainingBytes && int64(SerializeNum) * 4 > RemainingBytes))
		{
			Ar.SetError();
			return;
		}
		if (Ar.IsLoading())
		{
			Array.Empty(SerializeNum);
			for (int32 Index = 0; Index < SerializeNum; ++Index)
			{
				const int32 Added = Array.Add(ElementType{});
				Ar << Array.GetData()[Added];
			}
		}
		else
		{
			for (int32 Index = 0; Index < SerializeNum; ++Index)
			{
				Ar << Array.GetData()[Index];
			}
		}
	}

	// A saving archive that holds at most Capacity bytes: a write that does not fit puts it into
	// error and stores nothing of it, as the memory writer does when short of room.
	class FShortWriter : public FArchive
	{
	public:
		explicit FShortWriter(int64 InCapacity) : Capacity(InCapacity) {}

		void Serialize(void* V, int64 Length) override
		{
			++NumWrites;
			if (Length > Capacity - static_cast<int64>(Bytes.size()))
			{
				SetError();
				return;
			}
			Bytes.insert(Bytes.end(), static_cast<const uint8*>(V), static_cast<const uint8*>(V) + Length);
		}

		std::vector<uint8> Bytes;
		int64 Capacity;
		int NumWrites = 0;
	};

	// A loading archive that cannot tell what remains (a stream): a read past its data yields
	// zeros and puts it into error, as the memory reader does.
	class FStreamReader : public FArchive
	{
	public:
		explicit FStreamReader(std::vector<uint8> InBytes) : Bytes(std::move(InBytes)) { SetIsLoading(true); }

		void Serialize(void* V, int64 Length) override
		{
			++NumReads;
			if (Length > static_cast<int64>(Bytes.size()) - Offset)
			{
				std::memset(V, 0, static_cast<size_t>(Length));
				Offset = static_cast<int64>(Bytes.size());
				SetError();
				return;
			}
			std::memcpy(V, Bytes.data() + Offset, static_cast<size_t>(Length));
			Offset += Length;
		}

		std::vector<uint8> Bytes;
		int64 Offset = 0;
		int NumReads = 0;
	};

	std::vector<uint32> BitsOf(const AlignedFloatBuffer& Array)
	{
		std::vector<uint32> Result;
		for (float Value : Array)
		{
			Result.push_back(std::bit_cast<uint32>(Value));
		}
		return Result;
	}

	AlignedFloatBuffer SomeSamples(int Count, unsigned Seed)
	{
		// Special values too: a NaN's payload and sign must survive the transfer.
		TestSupport::FTestNumbers Numbers(Seed);
		AlignedFloatBuffer Samples;
		for (float Value : Numbers.Fill(Count, 4))
		{
			Samples.Add(Value);
		}
		return Samples;
	}
}

TEST(ArrayTransfer, SavingGivesTheBytesOfOneValueAtATimeInOneWrite)
{
	for (const bool bSwapped : {false, true})
	{
		for (int Count : {1, 2, 7, 1000})
		{
			AlignedFloatBuffer Samples = SomeSamples(Count, Count);
			FShortWriter Whole(1 << 20), OneByOne(1 << 20);
			Whole.SetByteSwapping(bSwapped);
			OneByOne.SetByteSwapping(bSwapped);
			Whole << Samples;
			SerializeOneByOne(OneByOne, Samples);
			EXPECT_EQ(Whole.Bytes, OneByOne.Bytes) << Count << " samples, swapped " << bSwapped;
			EXPECT_FALSE(Whole.IsError());
			// The count, then the samples in one write unless each value is reversed.
			EXPECT_EQ(Whole.NumWrites, bSwapped ? 1 + Count : 2);
		}
	}
}

TEST(ArrayTransfer, AWriterShortOfRoomEndsWithTheSameBytesAndError)
{
	// Room for the count and part of the samples, at every length: the refused write stores
	// nothing, and the values then stored one by one are those one at a time would store.
	AlignedFloatBuffer Samples = SomeSamples(9, 3);
	for (int64 Capacity = 0; Capacity <= 44; ++Capacity)
	{
		for (const bool bSwapped : {false, true})
		{
			FShortWriter Whole(Capacity), OneByOne(Capacity);
			Whole.SetByteSwapping(bSwapped);
			OneByOne.SetByteSwapping(bSwapped);
			Whole << Samples;
			SerializeOneByOne(OneByOne, Samples);
			EXPECT_EQ(Whole.Bytes, OneByOne.Bytes) << "room for " << Capacity << " bytes, swapped " << bSwapped;
			EXPECT_EQ(Whole.IsError(), OneByOne.IsError()) << "room for " << Capacity << " bytes";
			EXPECT_EQ(Whole.IsError(), Capacity < 40);
		}
	}
}

TEST(ArrayTransfer, LoadingFromMemoryGivesTheValuesAndErrorsOfOneValueAtATimeAtEveryLength)
{
	AlignedFloatBuffer Source = SomeSamples(9, 4);
	TArray<uint8> Saved;
	{
		FMemoryWriter Writer(Saved);
		Writer << Source;
		int32 After = 0x12345678;
		Writer << After;
	}
	for (const bool bSwapped : {false, true})
	{
		if (bSwapped)
		{
			Saved.Reset();
			FMemoryWriter Writer(Saved);
			Writer.SetByteSwapping(true);
			Writer << Source;
			int32 After = 0x12345678;
			Writer << After;
		}
		for (int32 Length = 0; Length <= Saved.Num(); ++Length)
		{
			AlignedFloatBuffer Whole = SomeSamples(3, 5), OneByOne = SomeSamples(3, 5);
			FMemoryReader WholeReader(Saved.GetData(), Length), OneReader(Saved.GetData(), Length);
			WholeReader.SetByteSwapping(bSwapped);
			OneReader.SetByteSwapping(bSwapped);
			WholeReader << Whole;
			SerializeOneByOne(OneReader, OneByOne);
			int32 WholeAfter = -1, OneAfter = -1;
			WholeReader << WholeAfter;
			OneReader << OneAfter;
			EXPECT_EQ(BitsOf(Whole), BitsOf(OneByOne)) << Length << " bytes, swapped " << bSwapped;
			EXPECT_EQ(Whole.Max(), OneByOne.Max()) << Length << " bytes";
			EXPECT_EQ(WholeAfter, OneAfter) << Length << " bytes";
			EXPECT_EQ(WholeReader.IsError(), OneReader.IsError()) << Length << " bytes";
			EXPECT_EQ(WholeReader.Tell(), OneReader.Tell()) << Length << " bytes";
		}
	}
	// The whole stream: the values come back bit for bit.
	FMemoryReader Reader(Saved);
	Reader.SetByteSwapping(true);
	AlignedFloatBuffer Loaded;
	Reader << Loaded;
	EXPECT_EQ(BitsOf(Loaded), BitsOf(Source));
}

TEST(ArrayTransfer, AStreamThatCannotTellWhatRemainsIsReadOneValueAtATimeUpToItsEnd)
{
	// Cut off anywhere, the values read before the cut are kept, bit for bit as one at a time
	// reads them, and reading stops at the first value that is not there: no zeros are made up
	// for the rest of the count.
	AlignedFloatBuffer Source = SomeSamples(6, 6);
	TArray<uint8> Saved;
	{
		FMemoryWriter Writer(Saved);
		Writer << Source;
	}
	for (int32 Length = 0; Length <= Saved.Num(); ++Length)
	{
		const std::vector<uint8> Cut(Saved.GetData(), Saved.GetData() + Length);
		FStreamReader WholeReader(Cut), OneReader(Cut);
		AlignedFloatBuffer Whole, OneByOne;
		WholeReader << Whole;
		SerializeOneByOne(OneReader, OneByOne);
		const int32 NumArrived = Length < 4 ? 0 : (Length - 4) / 4;
		std::vector<uint32> Expected = BitsOf(OneByOne);
		Expected.resize(static_cast<size_t>(NumArrived));
		EXPECT_EQ(BitsOf(Whole), Expected) << Length << " bytes";
		EXPECT_EQ(WholeReader.IsError(), OneReader.IsError()) << Length << " bytes";
		// The count, each value that arrived, and the one read that found the end.
		const int ExpectedReads = Length < 4 ? 1 : 1 + NumArrived + (NumArrived < 6 ? 1 : 0);
		EXPECT_EQ(WholeReader.NumReads, ExpectedReads) << Length << " bytes";
	}
}

TEST(ArrayTransfer, AStreamWhoseCountLiesCostsOnlyTheBytesPresent)
{
	// Twelve bytes claiming 2^28 samples: two samples arrive, the third read finds the end.
	for (const bool bSwapped : {false, true})
	{
		const uint32 Count = 1u << 28;
		std::vector<uint8> Bytes(12);
		const uint32 Stored = bSwapped ? __builtin_bswap32(Count) : Count;
		std::memcpy(Bytes.data(), &Stored, 4);
		std::memcpy(Bytes.data() + 4, "\x00\x00\x80\x3f\x00\x00\x00\x40", 8);
		FStreamReader Reader(Bytes);
		Reader.SetByteSwapping(bSwapped);
		AlignedFloatBuffer Loaded;
		const FScopedAllocationCounter Counter;
		Reader << Loaded;
		EXPECT_TRUE(Reader.IsError());
		EXPECT_EQ(Loaded.Num(), 2);
		EXPECT_EQ(Reader.NumReads, 4);
		EXPECT_EQ(Counter.Allocations(), 1u);
		EXPECT_LE(Loaded.Max(), 2 * StreamArrayFirstNum);
	}
}

TEST(ArrayTransfer, AStreamGrowsItsStorageGeometricallyToExactlyTheCount)
{
	// A count well above the first storage, every value present: the storage ends holding
	// exactly the count (as a memory reader's load gives), after a few doublings only.
	const int32 Count = 5 * StreamArrayFirstNum + 3;
	AlignedFloatBuffer Source = SomeSamples(Count, 8);
	TArray<uint8> Saved;
	{
		FMemoryWriter Writer(Saved);
		Writer << Source;
	}
	FStreamReader Reader(std::vector<uint8>(Saved.GetData(), Saved.GetData() + Saved.Num()));
	AlignedFloatBuffer Streamed;
	const FScopedAllocationCounter Counter;
	Reader << Streamed;
	EXPECT_FALSE(Reader.IsError());
	EXPECT_EQ(BitsOf(Streamed), BitsOf(Source));
	EXPECT_LE(Counter.Allocations(), 4u); // 16 Ki, 32 Ki, 64 Ki, then the count
	FMemoryReader MemoryReader(Saved);
	AlignedFloatBuffer Loaded;
	MemoryReader << Loaded;
	EXPECT_EQ(Streamed.Max(), Loaded.Max());
}

TEST(ArrayTransfer, PacketsRoundTripThroughTheTransferInOnePiece)
{
	// The packet's form (count, samples, channel count) saved and loaded whole, both byte orders.
	for (const bool bSwapped : {false, true})
	{
		FAmbisonicsSoundfieldBuffer Packet;
		Packet.AudioBuffer = SomeSamples(4 * 33, 7);
		Packet.NumChannels = 4;
		TArray<uint8> Saved;
		FMemoryWriter Writer(Saved);
		Writer.SetByteSwapping(bSwapped);
		Packet.Serialize(Writer);
		ASSERT_EQ(Saved.Num(), 8 + 4 * 4 * 33);

		FAmbisonicsSoundfieldBuffer Loaded;
		FMemoryReader Reader(Saved);
		Reader.SetByteSwapping(bSwapped);
		Loaded.Serialize(Reader);
		EXPECT_FALSE(Reader.IsError());
		EXPECT_EQ(BitsOf(Loaded.AudioBuffer), BitsOf(Packet.AudioBuffer));
		EXPECT_EQ(Loaded.NumChannels, 4);
	}
}
