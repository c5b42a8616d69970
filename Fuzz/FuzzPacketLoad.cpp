// Loads a packet from arbitrary bytes through the in-memory reader. The first byte chooses the
// archive's flags (byte swapping, size limit, already in error); the rest is the stream.
// Checks: the archive is in error exactly when the stream is short or malformed, loading
// allocates no more than the data can hold, the rotations are never touched, and what loads
// saves back to the same bytes.
#include "AmbisonicsSoundfieldBuffer.h"
#include "Memory/Memory.h"
#include "Assertions/CheckRecorder.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <cstdlib>
#include <cstring>

namespace
{
	void Require(bool bCondition)
	{
		if (!bCondition)
		{
			std::abort();
		}
	}

	int64 StoredCount(const uint8_t* Stream, size_t Size, bool bSwap)
	{
		if (Size < 4)
		{
			return 0; // the reader yields zeros past its end
		}
		uint32 Raw;
		std::memcpy(&Raw, Stream, 4);
		if (bSwap)
		{
			Raw = __builtin_bswap32(Raw);
		}
		return static_cast<int32>(Raw);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size)
{
	if (Size < 1)
	{
		return 0;
	}
	const bool bSwap = (Bytes[0] & 1) != 0;
	const bool bSizeLimited = (Bytes[0] & 2) != 0;
	const bool bStartInError = (Bytes[0] & 4) != 0;
	const uint8_t* Stream = Bytes + 1;
	const size_t StreamSize = Size - 1;

	FScopedCheckRecorder Recorder;
	FAmbisonicsSoundfieldBuffer Packet;
	Packet.AudioBuffer.AddZeroed(3);
	Packet.NumChannels = 4;
	const Vy::Math::TQuat<double> Rotation{0.1, 0.2, 0.3, 0.9};
	Packet.Rotation = Rotation;
	Packet.PreviousRotation = Rotation;

	FMemoryReader Reader(Stream, static_cast<int64>(StreamSize));
	Reader.SetByteSwapping(bSwap);
	Reader.SetSizeLimited(bSizeLimited);
	if (bStartInError)
	{
		Reader.SetError();
	}

	const FScopedAllocationCounter Counter;
	Packet.Serialize(Reader);
	Require(Counter.LiveBytesDelta() <= static_cast<int64>(FMemory::QuantizeSize(StreamSize + 16)));
	Require(Packet.Rotation == Rotation && Packet.PreviousRotation == Rotation);

	const int64 Count = StoredCount(Stream, StreamSize, bSwap);
	const bool bWellFormed = !bStartInError && Count >= 0 && !(bSizeLimited && Count > 0x400000)
		&& static_cast<int64>(StreamSize) >= 8 + 4 * Count;
	Require(Reader.IsError() == !bWellFormed);

	if (bWellFormed)
	{
		Require(Packet.AudioBuffer.Num() == Count);
		TArray<uint8> Saved;
		FMemoryWriter Writer(Saved);
		Writer.SetByteSwapping(bSwap);
		Packet.Serialize(Writer);
		Require(Saved.Num() == 8 + 4 * Count);
		Require(std::memcmp(Saved.GetData(), Stream, static_cast<size_t>(Saved.Num())) == 0);
	}
	return 0;
}
