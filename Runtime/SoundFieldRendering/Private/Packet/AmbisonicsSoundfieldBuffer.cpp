#include "AmbisonicsSoundfieldBuffer.h"

#include "Memory/Memory.h"
#include "Serialization/ArraySerialization.h"

void* FAmbisonicsSoundfieldBuffer::operator new(SIZE_T Size)
{
	return FMemory::Malloc(Size, 16);
}

void FAmbisonicsSoundfieldBuffer::operator delete(void* Pointer) noexcept
{
	FMemory::Free(Pointer);
}

FAmbisonicsSoundfieldBuffer::~FAmbisonicsSoundfieldBuffer() = default;

std::unique_ptr<ISoundfieldPacket> FAmbisonicsSoundfieldBuffer::Duplicate() const
{
	// The array's copy reserves exactly the source's element count.
	return std::unique_ptr<ISoundfieldPacket>(new FAmbisonicsSoundfieldBuffer(*this));
}

void FAmbisonicsSoundfieldBuffer::Reset()
{
	AudioBuffer.Reset();
	NumChannels = 0;
}

void FAmbisonicsSoundfieldBuffer::Serialize(FArchive& Ar)
{
	Ar << AudioBuffer;
	// Transferred whatever the array did, also after it put the archive into error.
	Ar << NumChannels;
}
