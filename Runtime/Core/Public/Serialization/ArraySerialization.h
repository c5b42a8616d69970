// The archive form of an array of 4-byte values: the element count, then the elements.
#pragma once

#include "Containers/Array.h"
#include "Assertions/AssertionMacros.h"
#include "Serialization/Archive.h"

#include <type_traits>

// The most elements a size-limited archive accepts for one array: 16 MiB of 4-byte values.
inline constexpr int32 MaxSizeLimitedArrayNum = 0x400000;

// The storage a stream archive's array starts with: 64 KiB of 4-byte values.
inline constexpr int32 StreamArrayFirstNum = 0x4000;

template <typename T>
concept CFourByteArchiveValue = std::is_same_v<T, float> || std::is_same_v<T, int32> || std::is_same_v<T, uint32>;

// Loads SerializeNum values, one at a time, from an archive that cannot tell how many bytes
// remain (a stream), so the count may promise more than ever arrives. The storage grows as
// values arrive, doubling from StreamArrayFirstNum elements up to exactly SerializeNum, and
// reading stops at the first value the archive cannot give: a lying count costs no more
// storage or reads than the data present. The array then holds the values that arrived, the
// archive is in error.
template <CFourByteArchiveValue ElementType, typename AllocatorType>
void LoadFromStream(FArchive& Ar, TArray<ElementType, AllocatorType>& Array, int32 SerializeNum)
{
	const int32 FirstNum = Array.Max() >= SerializeNum || SerializeNum < StreamArrayFirstNum ? SerializeNum : StreamArrayFirstNum;
	Array.Empty(FirstNum);
	for (int32 Index = 0; Index < SerializeNum; ++Index)
	{
		if (Index == Array.Max())
		{
			const int64 Doubled = 2 * static_cast<int64>(Array.Max());
			Array.Reserve(static_cast<int32>(Doubled < SerializeNum ? Doubled : SerializeNum));
		}
		const int32 Added = Array.Add(ElementType{});
		Ar << Array.GetData()[Added];
		if (Ar.IsError())
		{
			Array.SetNumZeroed(Added); // the value that did not arrive
			return;
		}
	}
}

// Saves or loads Array as its element count (int32) followed by each element, every value in
// the archive's byte order. Nothing else is stored.
//
// Loading:
//  - a count of 0 empties the array and releases its storage;
//  - otherwise the storage is made to hold exactly the count (as quantised by the allocator;
//    nothing is reallocated when it already does) and every element is read, even when the
//    archive goes into error on the way; an archive that cannot tell what remains (a stream)
//    is read as LoadFromStream says instead, growing as the values arrive and stopping at the
//    first that does not;
//  - refused, with the archive put into error and the array left as it was: a negative count
//    (also reported as the check "SerializeNum >= 0"), an archive already in error, a count
//    above MaxSizeLimitedArrayNum on a size-limited archive, and a count needing more bytes
//    than the archive says remain. The last rule keeps a corrupt or hostile count from
//    allocating storage for data that is not there.
// Saving: the count, then the elements; an archive already in error gets the count only.
// First of all the array's sizes are reported to Ar.CountBytes.
//
// Without byte swapping the elements move in one transfer, with the same bytes as one value at
// a time: a loading archive that tells the bytes it has left, whose whole read the checks above
// ensure, gets one read; a saving archive gets one write, and if it refuses it (putting itself
// into error and storing nothing of it, as the memory writer does when short of room) the
// values then go one at a time. Archives that swap bytes or cannot tell what remains get one
// transfer per value.
//
// Real-time: loading allocates when the count differs from the storage held; saving allocates
// only as the archive does. No lock.
template <CFourByteArchiveValue ElementType, typename AllocatorType>
FArchive& operator<<(FArchive& Ar, TArray<ElementType, AllocatorType>& Array)
{
	constexpr int64 BytesPerElement = sizeof(ElementType);
	Ar.CountBytes(static_cast<SIZE_T>(Array.Num()) * BytesPerElement, static_cast<SIZE_T>(Array.Max()) * BytesPerElement);

	int32 SerializeNum = Ar.IsLoading() ? 0 : Array.Num();
	Ar << SerializeNum;
	if (SerializeNum == 0)
	{
		if (Ar.IsLoading())
		{
			Array.Empty();
		}
		return Ar;
	}

	VY_CHECK(SerializeNum >= 0);
	const int64 RemainingBytes = Ar.IsLoading() ? Ar.GetRemainingBytes() : FArchive::UnknownRemainingBytes;
	const bool bMoreThanRemains =
		RemainingBytes != FArchive::UnknownRemainingBytes && static_cast<int64>(SerializeNum) * BytesPerElement > RemainingBytes;
	if (Ar.IsError() || SerializeNum < 0 || (Ar.IsSizeLimited() && SerializeNum > MaxSizeLimitedArrayNum) || bMoreThanRemains)
	{
		Ar.SetError();
		return Ar;
	}

	// Without byte swapping the elements' bytes are the archive's bytes, so they go in one
	// transfer where that gives exactly the bytes of the transfers one value at a time.
	const int64 NumBytes = static_cast<int64>(SerializeNum) * BytesPerElement;
	if (Ar.IsLoading())
	{
		if (RemainingBytes == FArchive::UnknownRemainingBytes)
		{
			LoadFromStream(Ar, Array, SerializeNum);
			return Ar;
		}
		Array.Empty(SerializeNum);
		if (!Ar.IsByteSwapping() && RemainingBytes != FArchive::UnknownRemainingBytes)
		{
			// Every byte is there (checked above): the read cannot run out part way.
			Array.AddUninitialized(SerializeNum);
			Ar.Serialize(Array.GetData(), NumBytes);
			return Ar;
		}
		for (int32 Index = 0; Index < SerializeNum; ++Index)
		{
			const int32 Added = Array.Add(ElementType{});
			Ar << Array.GetData()[Added];
		}
	}
	else
	{
		ElementType* Elements = Array.GetData();
		if (!Ar.IsByteSwapping())
		{
			// An archive that refuses the whole (a memory writer short of room) stores none of it;
			// the values then go one at a time from the first, and as many of them are stored as
			// one at a time would store.
			Ar.Serialize(Elements, NumBytes);
			if (!Ar.IsError())
			{
				return Ar;
			}
		}
		for (int32 Index = 0; Index < SerializeNum; ++Index)
		{
			Ar << Elements[Index];
		}
	}
	return Ar;
}
