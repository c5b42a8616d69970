// A saving archive that appends to a byte array.
#pragma once

#include "Containers/Array.h"
#include "Serialization/Archive.h"

// Appends every saved byte to the end of Bytes (what the array held before stays in front).
// Byte swapping and the size limit are set through the FArchiveState setters.
// Real-time: appending grows Bytes through the engine allocator, so saving allocates unless
// Bytes already has the room. One thread at a time; Bytes must outlive the writer.
class CORE_API FMemoryWriter : public FArchive
{
public:
	explicit FMemoryWriter(TArray<uint8>& InBytes);

	// Appends Length bytes of V. A negative Length, or one that would take the array beyond
	// its 32-bit element count, puts the archive into error and appends nothing.
	void Serialize(void* V, int64 Length) override;

	// Bytes written so far, counting what the array held before.
	int64 Tell() const { return Bytes.Num(); }

private:
	TArray<uint8>& Bytes;
};
