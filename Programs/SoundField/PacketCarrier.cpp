/*
 * Sends a soundfield packet through saved bytes and back, and returns a reference to the reloaded
 * copy, which the next call overwrites.
 */
#include "PacketCarrier.h"

#include "ProgramError.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

const FAmbisonicsSoundfieldBuffer& FPacketCarrier::Carry(FAmbisonicsSoundfieldBuffer& Packet)
{
	Bytes.Reset();
	FMemoryWriter Writer(Bytes);
	Packet.Serialize(Writer);

	FMemoryReader Reader(Bytes);
	Loaded.Serialize(Reader);
	if (Writer.IsError() || Reader.IsError() || Reader.GetRemainingBytes() != 0)
	{
		throw FProgramError("a soundfield packet did not survive saving and loading");
	}
	// Both rotations come straight from Packet, so the result does not depend on Serialize for
	// them.
	Loaded.Rotation = Packet.Rotation;
	Loaded.PreviousRotation = Packet.PreviousRotation;
	return Loaded;
}
