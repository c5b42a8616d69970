/*
 * Appends each transfer whole to a byte array, or flags an error and stores none.
 */
#include "Serialization/MemoryWriter.h"

#include <limits>

FMemoryWriter::FMemoryWriter(TArray<uint8>& InBytes) : Bytes(InBytes)
{
	SetIsLoading(false);
}

void FMemoryWriter::Serialize(void* V, int64 Length)
{
	if (Length == 0)
	{
		return;
	}
	// TArray counts in int32; exceeding that inside Append would be fatal.
	const int64 Room = static_cast<int64>(std::numeric_limits<int32>::max()) - Bytes.Num();
	if (Length < 0 || Length > Room)
	{
		SetError();
		return;
	}
	Bytes.Append(static_cast<const uint8*>(V), static_cast<int32>(Length));
}
