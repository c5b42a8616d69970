#include "AmbisonicsSoundfieldBuffer.h"

#include "Serialization/ArraySerialization.h"

void FAmbisonicsSoundfieldBuffer::Serialize(FArchive& Ar)
{
	Ar << AudioBuffer;
	// Transferred whatever the array did, also after it put the archive into error.
	Ar << NumChannels;
}
