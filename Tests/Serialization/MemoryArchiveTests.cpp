/*
 * Pins down how the memory writer and reader treat byte order, position, remaining bytes and
 * errors. Values go through the stream operators or raw Serialize calls, and the tests then look
 * at the stored bytes, the loaded bits and the archive's state. The error flag and the position
 * are separate: a read past the end moves to the end, a negative length leaves the position alone,
 * and data still in place can be read while the flag is set.
 */
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace
{
	TArray<uint8> Bytes(std::initializer_list<uint8> Values)
	{
		return TArray<uint8>(Values);
	}
}

TEST(MemoryArchive, WriterStoresFourByteValuesInEitherByteOrderAndAppends)
{
	// The byte already present must stay in front: the writer starts at the end of the array, not
	// at its beginning.
	TArray<uint8> Saved = Bytes({0xEE});
	FMemoryWriter Writer(Saved);
	int32 Count = 0x01020304;
	float Sample = std::bit_cast<float>(0x3F800001u);
	Writer << Count << Sample;
	Writer.SetByteSwapping(true);
	Writer << Count << Sample;

	EXPECT_FALSE(Writer.IsLoading());
	EXPECT_FALSE(Writer.IsError());
	// The position counts from the start of the array: 1 byte already there plus four values of 4
	// bytes.
	EXPECT_EQ(Writer.Tell(), 17);
	EXPECT_EQ(Saved, Bytes({0xEE, 0x04, 0x03, 0x02, 0x01, 0x01, 0x00, 0x80, 0x3F,
		0x01, 0x02, 0x03, 0x04, 0x3F, 0x80, 0x00, 0x01}));
	// Saving never changes the values it stores.
	EXPECT_EQ(Count, 0x01020304);
	EXPECT_EQ(std::bit_cast<uint32>(Sample), 0x3F800001u);
}

TEST(MemoryArchive, ReaderGivesBackWhatWasWrittenBitForBitInBothByteOrders)
{
	const float Samples[] = {0.0f, -0.0f, 1.5f, std::numeric_limits<float>::infinity(),
		std::bit_cast<float>(0x7FC01234u), std::numeric_limits<float>::denorm_min()};
	for (const bool bSwap : {false, true})
	{
		TArray<uint8> Saved;
		FMemoryWriter Writer(Saved);
		Writer.SetByteSwapping(bSwap);
		int32 Count = -7;
		Writer << Count;
		for (float Sample : Samples)
		{
			Writer << Sample;
		}

		FMemoryReader Reader(Saved);
		Reader.SetByteSwapping(bSwap);
		EXPECT_TRUE(Reader.IsLoading());
		int32 LoadedCount = 0;
		Reader << LoadedCount;
		EXPECT_EQ(LoadedCount, -7);
		for (float Sample : Samples)
		{
			float Loaded = 0.0f;
			Reader << Loaded;
			// Bits are compared because == would treat -0.0 as 0.0 and would reject the NaN even
			// when it came back unchanged.
			EXPECT_EQ(std::bit_cast<uint32>(Loaded), std::bit_cast<uint32>(Sample)) << "swap " << bSwap;
		}
		EXPECT_FALSE(Reader.IsError());
		EXPECT_EQ(Reader.GetRemainingBytes(), 0);
	}
}

TEST(MemoryArchive, ReadingPastTheEndYieldsZerosAndErrorWithoutReadingOutside)
{
	// The reader sees only the first 6 bytes of a larger block: the guard bytes behind them
	// must never show up in what it yields.
	const uint8 Block[] = {1, 2, 3, 4, 5, 6, 0xAA, 0xAA, 0xAA, 0xAA};
	FMemoryReader Reader(Block, 6);
	uint32 First = 0;
	Reader << First;
	EXPECT_EQ(First, 0x04030201u);
	EXPECT_EQ(Reader.GetRemainingBytes(), 2);

	uint32 Second = 0xFFFFFFFFu;
	Reader << Second;
	// The two bytes left, 5 and 6, are not handed out as part of a value: a read that does not fit
	// yields zeros throughout and uses up the rest.
	EXPECT_EQ(Second, 0u);
	EXPECT_TRUE(Reader.IsError());
	EXPECT_EQ(Reader.GetRemainingBytes(), 0);
	EXPECT_EQ(Reader.Tell(), 6);

	uint8 Raw[3] = {9, 9, 9};
	Reader.Serialize(Raw, 3);
	EXPECT_EQ(Raw[0] | Raw[1] | Raw[2], 0);
}

TEST(MemoryArchive, ReaderKeepsReadingDataInPlaceAfterAnError)
{
	const TArray<uint8> Saved = Bytes({4, 0, 0, 0});
	FMemoryReader Reader(Saved);
	Reader.SetError();
	int32 Value = 0;
	Reader << Value;
	// The flag set beforehand does not block the read; the four bytes are little-endian 4.
	EXPECT_EQ(Value, 4);
	EXPECT_TRUE(Reader.IsError());
	Reader.ClearError();
	EXPECT_FALSE(Reader.IsError());
}

TEST(MemoryArchive, BadLengthsPutTheArchivesIntoErrorAndTouchNothing)
{
	uint8 Value = 7;
	TArray<uint8> Saved;
	FMemoryWriter Writer(Saved);
	Writer.Serialize(&Value, -1);
	EXPECT_TRUE(Writer.IsError());
	EXPECT_EQ(Saved.Num(), 0);

	const TArray<uint8> Source = Bytes({1, 2});
	FMemoryReader Reader(Source);
	Reader.Serialize(&Value, -1);
	EXPECT_TRUE(Reader.IsError());
	EXPECT_EQ(Value, 7);
	// Unlike a read past the end, a negative length neither zeroes the target nor moves the
	// position.
	EXPECT_EQ(Reader.Tell(), 0);

	FMemoryReader Empty(nullptr, -5);
	EXPECT_EQ(Empty.TotalSize(), 0);
	EXPECT_EQ(Empty.GetRemainingBytes(), 0);
}

TEST(MemoryArchive, OnlyTheReaderKnowsHowManyBytesRemain)
{
	TArray<uint8> Saved;
	FMemoryWriter Writer(Saved);
	EXPECT_EQ(Writer.GetRemainingBytes(), FArchive::UnknownRemainingBytes);
	const TArray<uint8> Source = Bytes({1, 2, 3});
	EXPECT_EQ(FMemoryReader(Source).GetRemainingBytes(), 3);
}
