// Archives: one operation both saves and loads a value, depending on the archive's direction.
#pragma once

#include "CoreTypes.h"

// The flags every archive carries.
//  - Loading: the archive fills values from its data; otherwise it saves them.
//  - Error: something went wrong (data ran out, a stored count was refused). Values read
//    afterwards may be garbage; the flag stays until ClearError.
//  - Byte swapping: each multi-byte value is stored with its bytes reversed.
//  - Size limit: stored arrays are refused above a fixed element count (see
//    Serialization/ArraySerialization.h), for data from untrusted peers.
// Plain flags: no allocation, no lock.
class CORE_API FArchiveState
{
public:
	bool IsLoading() const { return bIsLoading; }
	bool IsSaving() const { return !bIsLoading; }
	bool IsError() const { return bIsError; }
	bool IsByteSwapping() const { return bIsByteSwapping; }
	bool IsSizeLimited() const { return bIsSizeLimited; }

	void SetError() { bIsError = true; }
	void ClearError() { bIsError = false; }
	void SetByteSwapping(bool bInByteSwapping) { bIsByteSwapping = bInByteSwapping; }
	void SetSizeLimited(bool bInSizeLimited) { bIsSizeLimited = bInSizeLimited; }

protected:
	FArchiveState() = default;
	~FArchiveState() = default;
	void SetIsLoading(bool bInLoading) { bIsLoading = bInLoading; }

private:
	bool bIsLoading = false;
	bool bIsError = false;
	bool bIsByteSwapping = false;
	bool bIsSizeLimited = false;
};

// An archive: raw bytes in or out, plus the typed transfers built on them. A concrete archive
// decides where the bytes go (see Serialization/MemoryWriter.h and MemoryReader.h).
// One thread at a time. Whether an archive allocates is the concrete archive's business.
class CORE_API FArchive : public FArchiveState
{
public:
	// GetRemainingBytes of an archive that cannot tell how much data is left.
	static constexpr int64 UnknownRemainingBytes = -1;

	FArchive() = default;
	FArchive(const FArchive&) = delete;
	FArchive& operator=(const FArchive&) = delete;
	virtual ~FArchive();

	// Moves Length bytes between V and the archive: fills V when loading, stores it otherwise.
	// A loading archive that runs out of data goes into error and fills V with zeros.
	virtual void Serialize(void* V, int64 Length) = 0;

	// Told the size of a container about to be serialised (bytes in use, bytes reserved), for
	// archives that account memory. Does nothing by default.
	virtual void CountBytes(SIZE_T InNum, SIZE_T InMax);

	// Bytes still to be read by a loading archive, or UnknownRemainingBytes when the archive
	// cannot tell (saving archives, streams).
	virtual int64 GetRemainingBytes() const;

	// A 4-byte value with its bytes reversed: loading reads and then reverses it in place;
	// saving stores a reversed copy and leaves Value as it was.
	void SerializeByteOrderSwapped(uint32& Value);

	// One 4-byte value in the archive's byte order: reversed when the archive swaps bytes,
	// as held in memory otherwise.
	FArchive& operator<<(uint32& Value);
	FArchive& operator<<(int32& Value);
	FArchive& operator<<(float& Value);
};
