// TArray: the engine's contiguous array with a signed 32-bit element count.
#pragma once

#include "CoreTypes.h"
#include "Memory/Memory.h"
#include "Assertions/AssertionMacros.h"

#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>

namespace Vy::Core::Private
{
	// Fatal reports for element counts that cannot be represented; they do not return.
	[[noreturn]] CORE_API void OnInvalidArrayNum(unsigned long long NewNum);
	[[noreturn]] CORE_API void OnInvalidAlignedHeapAllocatorNum(int32 NewNum, SIZE_T NumBytesPerElement);
}

// Allocation policies: where TArray takes its storage from. Both use the engine allocator;
// the default one at its default alignment (16 bytes), the aligned one at Alignment bytes.
struct FDefaultAllocator
{
	static constexpr uint32 Alignment = FMemory::DefaultAlignment;
	static constexpr bool ChecksByteCount = false;
};

template <uint32 InAlignment>
struct TAlignedHeapAllocator
{
	static constexpr uint32 Alignment = InAlignment;
	static constexpr bool ChecksByteCount = true;
};

// Contiguous elements of a trivially copyable type with an element count (Num) and a capacity
// (Max).
//  - Growth when an append needs room for n elements: n + 3n/8 + 16 when storage is already
//    reserved, else max(n, 4), rounded up by FMemory::QuantizeSize.
//  - Reset() empties and keeps the storage; Empty() releases it (or resizes it to exactly the
//    slack asked for). A copy reserves exactly what it holds; assigning into an array
//    reallocates only when it must grow.
//  - operator[] checks its index: outside the array it reports
//    "(Index >= 0) & (Index < ArrayNum)" and hands back a zeroed scratch element of the calling
//    thread instead of touching memory outside the array.
// Real-time: appends within the capacity, Reset and indexing never allocate.
template <typename InElementType, typename InAllocatorType = FDefaultAllocator>
class TArray
{
	static_assert(std::is_trivially_copyable_v<InElementType>, "TArray holds trivially copyable elements only");

public:
	using ElementType = InElementType;
	using AllocatorType = InAllocatorType;

	TArray() = default;

	TArray(std::initializer_list<ElementType> Items)
	{
		AppendRaw(Items.begin(), static_cast<int32>(Items.size()));
	}

	TArray(const TArray& Other)
	{
		if (Other.ArrayNum > 0)
		{
			ResizeStorage(Other.ArrayNum);
			std::memcpy(static_cast<void*>(Data), Other.Data, sizeof(ElementType) * Other.ArrayNum);
			ArrayNum = Other.ArrayNum;
		}
	}

	TArray(TArray&& Other) noexcept
		: Data(std::exchange(Other.Data, nullptr))
		, ArrayNum(std::exchange(Other.ArrayNum, 0))
		, ArrayMax(std::exchange(Other.ArrayMax, 0))
	{
	}

	TArray& operator=(const TArray& Other)
	{
		if (this != &Other)
		{
			ArrayNum = 0;
			if (Other.ArrayNum > ArrayMax)
			{
				ResizeStorage(Other.ArrayNum);
			}
			if (Other.ArrayNum > 0)
			{
				std::memcpy(static_cast<void*>(Data), Other.Data, sizeof(ElementType) * Other.ArrayNum);
			}
			ArrayNum = Other.ArrayNum;
		}
		return *this;
	}

	TArray& operator=(TArray&& Other) noexcept
	{
		if (this != &Other)
		{
			FMemory::Free(Data);
			Data = std::exchange(Other.Data, nullptr);
			ArrayNum = std::exchange(Other.ArrayNum, 0);
			ArrayMax = std::exchange(Other.ArrayMax, 0);
		}
		return *this;
	}

	~TArray() { FMemory::Free(Data); }

	int32 Num() const { return ArrayNum; }
	int32 Max() const { return ArrayMax; }
	bool IsEmpty() const { return ArrayNum == 0; }
	ElementType* GetData() { return Data; }
	const ElementType* GetData() const { return Data; }

	bool IsValidIndex(int64 Index) const { return Index >= 0 && Index < ArrayNum; }

	// Reports the container's index check when Index lies outside the array; returns whether
	// it lies inside.
	bool RangeCheck(int64 Index) const
	{
		return VY_CHECKF((Index >= 0) & (Index < ArrayNum), "Array index out of bounds: %lld from an array of size %lld",
			static_cast<long long>(Index), static_cast<long long>(ArrayNum));
	}

	ElementType& operator[](int64 Index)
	{
		return RangeCheck(Index) ? Data[Index] : OutOfBoundsElement();
	}

	const ElementType& operator[](int64 Index) const
	{
		return RangeCheck(Index) ? Data[Index] : OutOfBoundsElement();
	}

	ElementType* begin() { return Data; }
	ElementType* end() { return Data + ArrayNum; }
	const ElementType* begin() const { return Data; }
	const ElementType* end() const { return Data + ArrayNum; }

	// Appends one element; returns its index.
	int32 Add(const ElementType& Item)
	{
		const ElementType Copy = Item; // Item may live inside this array
		const int32 Index = AddUninitialized(1);
		Data[Index] = Copy;
		return Index;
	}

	// Appends Count zeroed elements; returns the index of the first.
	int32 AddZeroed(int32 Count = 1)
	{
		const int32 Index = AddUninitialized(Count);
		if (Count > 0)
		{
			std::memset(static_cast<void*>(Data + Index), 0, sizeof(ElementType) * Count);
		}
		return Index;
	}

	// Appends Count elements whose values are left as the storage held them.
	int32 AddUninitialized(int32 Count = 1)
	{
		if (Count < 0)
		{
			Vy::Core::Private::OnInvalidArrayNum(static_cast<unsigned long long>(static_cast<int64>(Count)));
		}
		const int32 OldNum = ArrayNum;
		const int64 NewNum = static_cast<int64>(OldNum) + Count;
		if (NewNum > std::numeric_limits<int32>::max())
		{
			Vy::Core::Private::OnInvalidArrayNum(static_cast<unsigned long long>(NewNum));
		}
		if (NewNum > ArrayMax)
		{
			ResizeStorage(CalculateSlackGrow(static_cast<int32>(NewNum)));
		}
		ArrayNum = static_cast<int32>(NewNum);
		return OldNum;
	}

	void Append(const ElementType* Items, int32 Count) { AppendRaw(Items, Count); }

	// Sets the element count to 0 and keeps the storage, growing it only when NewSize exceeds it.
	void Reset(int32 NewSize = 0)
	{
		if (NewSize <= ArrayMax)
		{
			ArrayNum = 0;
		}
		else
		{
			Empty(NewSize);
		}
	}

	// Sets the element count to 0 and makes the storage hold exactly Slack elements (as
	// quantised by the allocator); Slack 0 releases it.
	void Empty(int32 Slack = 0)
	{
		ArrayNum = 0;
		if (Slack < 0)
		{
			Vy::Core::Private::OnInvalidArrayNum(static_cast<unsigned long long>(static_cast<int64>(Slack)));
		}
		if (QuantizeElements(Slack) != ArrayMax)
		{
			ResizeStorage(Slack);
		}
	}

	// Grows the storage to hold at least Number elements.
	void Reserve(int32 Number)
	{
		if (Number > ArrayMax)
		{
			ResizeStorage(Number);
		}
	}

	// Resizes to NewNum elements; new elements are zeroed.
	void SetNumZeroed(int32 NewNum)
	{
		if (NewNum > ArrayNum)
		{
			AddZeroed(NewNum - ArrayNum);
		}
		else if (NewNum >= 0)
		{
			ArrayNum = NewNum;
		}
	}

	bool operator==(const TArray& Other) const
	{
		if (ArrayNum != Other.ArrayNum)
		{
			return false;
		}
		for (int32 Index = 0; Index < ArrayNum; ++Index)
		{
			if (!(Data[Index] == Other.Data[Index]))
			{
				return false;
			}
		}
		return true;
	}

private:
	static ElementType& OutOfBoundsElement()
	{
		static thread_local ElementType Scratch;
		std::memset(static_cast<void*>(&Scratch), 0, sizeof(ElementType));
		return Scratch;
	}

	void AppendRaw(const ElementType* Items, int32 Count)
	{
		if (Count <= 0)
		{
			return;
		}
		const int32 Index = AddUninitialized(Count);
		std::memmove(static_cast<void*>(Data + Index), Items, sizeof(ElementType) * Count);
	}

	static int32 QuantizeElements(int32 NumElements)
	{
		if (NumElements <= 0)
		{
			return 0;
		}
		const SIZE_T Bytes = FMemory::QuantizeSize(BytesFor(NumElements), AllocatorType::Alignment);
		const SIZE_T Elements = Bytes / sizeof(ElementType);
		return Elements > static_cast<SIZE_T>(std::numeric_limits<int32>::max())
			? std::numeric_limits<int32>::max()
			: static_cast<int32>(Elements);
	}

	// Capacity to reserve when an append needs room for NumElements.
	int32 CalculateSlackGrow(int32 NumElements) const
	{
		const int64 Wanted = NumElements;
		const int64 Grow = ArrayMax > 0 ? Wanted + (3 * Wanted) / 8 + 16 : (Wanted > 4 ? Wanted : 4);
		return Grow > std::numeric_limits<int32>::max() ? std::numeric_limits<int32>::max() : static_cast<int32>(Grow);
	}

	static SIZE_T BytesFor(int32 NumElements)
	{
		if constexpr (AllocatorType::ChecksByteCount)
		{
			if (static_cast<SIZE_T>(NumElements) > std::numeric_limits<SIZE_T>::max() / sizeof(ElementType))
			{
				Vy::Core::Private::OnInvalidAlignedHeapAllocatorNum(NumElements, sizeof(ElementType));
			}
		}
		return static_cast<SIZE_T>(NumElements) * sizeof(ElementType);
	}

	// Makes the storage hold exactly NumElements (quantised); 0 releases it.
	void ResizeStorage(int32 NumElements)
	{
		const int32 NewMax = QuantizeElements(NumElements);
		if (NewMax == 0)
		{
			FMemory::Free(Data);
			Data = nullptr;
		}
		else
		{
			Data = static_cast<ElementType*>(
				FMemory::Realloc(Data, static_cast<SIZE_T>(NewMax) * sizeof(ElementType), AllocatorType::Alignment));
		}
		ArrayMax = NewMax;
	}

	ElementType* Data = nullptr;
	int32 ArrayNum = 0;
	int32 ArrayMax = 0;
};
