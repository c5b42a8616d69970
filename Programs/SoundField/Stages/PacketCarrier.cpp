#include "PacketCarrier.h"

#include "ProgramError.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <cstdint>

namespace
{
	constexpr int32 PageBytes = 4096;
	constexpr int32 CountBytes = 4; // the saved form: the sample count, the samples, the channel count
}

const FAmbisonicsSoundfieldBuffer& FPacketCarrier::Carry(FAmbisonicsSoundfieldBuffer& Packet)
{
	// The samples are saved right after their count. Where that puts them a few bytes above the
	// packet's samples modulo the page size, every load of the copy waits on a store the copy
	// made just before to the same offset within a page, and the copy runs at a tenth of its
	// speed. So the saved form is placed behind a lead that gives its samples the packet's
	// offset within a page: the copy is aligned as its source is.
	const int64 SavedBytes = CountBytes + static_cast<int64>(Packet.AudioBuffer.Num()) * sizeof(float) + sizeof(int32);
	Bytes.Reset();
	Bytes.Reserve(static_cast<int32>(PageBytes + SavedBytes));
	const auto Source = reinterpret_cast<std::uintptr_t>(Packet.AudioBuffer.GetData());
	const auto Samples = reinterpret_cast<std::uintptr_t>(Bytes.GetData()) + CountBytes;
	Lead = static_cast<int32>((Source - Samples) % PageBytes);
	Bytes.AddUninitialized(Lead);

	FMemoryWriter Writer(Bytes);
	Packet.Serialize(Writer);

	FMemoryReader Reader(Bytes.GetData() + Lead, Bytes.Num() - Lead);
	Loaded.Serialize(Reader);
	if (Writer.IsError() || Reader.IsError() || Reader.GetRemainingBytes() != 0)
	{
		throw FProgramError("a soundfield packet did not survive saving and loading");
	}
	Loaded.Rotation = Packet.Rotation;
	Loaded.PreviousRotation = Packet.PreviousRotation;
	return Loaded;
}

std::span<const uint8> FPacketCarrier::GetBytes() const
{
	return {Bytes.GetData() + Lead, static_cast<size_t>(Bytes.Num() - Lead)};
}
