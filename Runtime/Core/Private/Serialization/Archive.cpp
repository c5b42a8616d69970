#include "Serialization/Archive.h"

#include <bit>

FArchive::~FArchive() = default;

void FArchive::CountBytes(SIZE_T /*InNum*/, SIZE_T /*InMax*/)
{
}

int64 FArchive::GetRemainingBytes() const
{
	return UnknownRemainingBytes;
}

void FArchive::SerializeByteOrderSwapped(uint32& Value)
{
	if (IsLoading())
	{
		Serialize(&Value, sizeof(Value));
		Value = __builtin_bswap32(Value);
	}
	else
	{
		uint32 Swapped = __builtin_bswap32(Value);
		Serialize(&Swapped, sizeof(Swapped));
	}
}

FArchive& FArchive::operator<<(uint32& Value)
{
	if (IsByteSwapping())
	{
		SerializeByteOrderSwapped(Value);
	}
	else
	{
		Serialize(&Value, sizeof(Value));
	}
	return *this;
}

FArchive& FArchive::operator<<(int32& Value)
{
	// int32 and uint32 may alias each other.
	return *this << reinterpret_cast<uint32&>(Value);
}

FArchive& FArchive::operator<<(float& Value)
{
	// Through the bit pattern, so that every float (NaN payloads included) survives unchanged.
	uint32 Bits = std::bit_cast<uint32>(Value);
	*this << Bits;
	if (IsLoading())
	{
		Value = std::bit_cast<float>(Bits);
	}
	return *this;
}
