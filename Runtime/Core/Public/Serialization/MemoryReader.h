// A loading archive over bytes in memory.
#pragma once

#include "Containers/Array.h"
#include "Serialization/Archive.h"

// Reads from the start of a byte range, never outside it.
//  - A read that fits returns the next bytes, also while the archive is in error (so the
//    fields after a refused one are still read from their place).
//  - A read that does not fit fills its destination with zeros, puts the archive into error
//    and leaves the reader at the end of its data.
// Byte swapping and the size limit are set through the FArchiveState setters.
// Real-time: no allocation, no lock. One thread at a time; the bytes must outlive the reader
// and stay unchanged while it reads.
class CORE_API FMemoryReader : public FArchive
{
public:
	explicit FMemoryReader(const TArray<uint8>& InBytes);
	// The reader does not keep the bytes alive: a temporary array would be gone at once.
	explicit FMemoryReader(const TArray<uint8>&& InBytes) = delete;
	// A reader over InNum bytes at InData (InData may be null when InNum is 0; a negative
	// InNum counts as 0).
	FMemoryReader(const uint8* InData, int64 InNum);

	void Serialize(void* V, int64 Length) override;
	int64 GetRemainingBytes() const override { return Num - Offset; }

	// Bytes read so far.
	int64 Tell() const { return Offset; }
	int64 TotalSize() const { return Num; }

private:
	const uint8* Data;
	int64 Num;
	int64 Offset = 0;
};
