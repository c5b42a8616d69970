/*
 * Serves loads from a caller's buffer that it never copies, so those bytes must outlive the
 * reader.
 */
#include "Serialization/MemoryReader.h"

#include <cstring>

FMemoryReader::FMemoryReader(const TArray<uint8>& InBytes) : FMemoryReader(InBytes.GetData(), InBytes.Num())
{
}

FMemoryReader::FMemoryReader(const uint8* InData, int64 InNum) : Data(InData), Num(InNum > 0 ? InNum : 0)
{
	SetIsLoading(true);
}

void FMemoryReader::Serialize(void* V, int64 Length)
{
	if (Length == 0)
	{
		return;
	}
	if (Length < 0)
	{
		SetError();
		return;
	}
	// Comparing with the remainder avoids overflow in Offset + Length; with 3 bytes left, a 4-byte
	// read yields four zeros.
	if (Length > Num - Offset)
	{
		std::memset(V, 0, static_cast<SIZE_T>(Length));
		Offset = Num;
		SetError();
		return;
	}
	std::memcpy(V, Data + Offset, static_cast<SIZE_T>(Length));
	Offset += Length;
}
