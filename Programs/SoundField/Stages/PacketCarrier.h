// Carrying packets through their serialised form, as the soundfield pipeline does when it
// stores or sends them.
#pragma once

#include "AmbisonicsSoundfieldBuffer.h"
#include "Containers/Array.h"

#include <span>

// Saves each packet into bytes through a memory archive and loads the bytes into a packet of
// its own. The saved form holds the samples and the channel count; the rotations travel
// beside it and are copied over.
// Real-time once the bytes and the loaded packet have grown to the block size: no allocation,
// no lock. One thread.
class FPacketCarrier
{
public:
	// The loaded copy of Packet, valid until the next call. Throws FProgramError when an
	// archive reports an error.
	const FAmbisonicsSoundfieldBuffer& Carry(FAmbisonicsSoundfieldBuffer& Packet);

	// The saved form of the last packet carried, valid until the next call.
	std::span<const uint8> GetBytes() const;

private:
	// The saved form starts Lead bytes into Bytes (see Carry).
	TArray<uint8> Bytes;
	int32 Lead = 0;
	FAmbisonicsSoundfieldBuffer Loaded;
};
