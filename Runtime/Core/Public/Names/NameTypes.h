// FName: an interned name, compared by a 32-bit index instead of by its text.
#pragma once

#include "CoreTypes.h"

#include <string>

// How a name is looked up from its text.
enum class EFindName : int32
{
	Find = 0,      // only an existing name; an unknown text gives the empty name
	FindOrAdd = 1, // an existing name, or a new one added to the table
};

// Names made from equal texts are equal; names made from different texts differ (the
// comparison is case-sensitive). The default name and the name of an empty text are the
// empty name (IsNone).
//
// Construction takes the process-wide name table's lock and, in FindOrAdd mode, may allocate:
// keep it off the audio thread's steady state. Copying and comparing never allocate or lock.
// The table lives for the whole process, so a name stays valid in any static.
class CORE_API FName
{
public:
	constexpr FName() = default;
	// A null text counts as empty.
	FName(const char16_t* InText, EFindName InFindType = EFindName::FindOrAdd);

	bool IsNone() const { return Index == 0; }
	// The text the name was made from (empty for the empty name). Allocates.
	std::u16string ToString() const;

	friend bool operator==(FName A, FName B) { return A.Index == B.Index; }

private:
	uint32 Index = 0;
};
