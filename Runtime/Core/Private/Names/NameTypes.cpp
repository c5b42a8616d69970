#include "Names/NameTypes.h"

#include <deque>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace
{
	// Every name ever made: index 0 is the empty name. Texts live in a deque so that the
	// views keyed in the map stay valid as the table grows.
	class FNameTable
	{
	public:
		FNameTable() { Texts.emplace_back(); }

		uint32 Find(std::u16string_view Text, EFindName FindType)
		{
			if (Text.empty())
			{
				return 0;
			}
			const std::lock_guard<std::mutex> Lock(Mutex);
			if (const auto Found = Indices.find(Text); Found != Indices.end())
			{
				return Found->second;
			}
			if (FindType != EFindName::FindOrAdd)
			{
				return 0;
			}
			const uint32 NewIndex = static_cast<uint32>(Texts.size());
			const std::u16string& Stored = Texts.emplace_back(Text);
			Indices.emplace(std::u16string_view(Stored), NewIndex);
			return NewIndex;
		}

		std::u16string GetText(uint32 Index)
		{
			const std::lock_guard<std::mutex> Lock(Mutex);
			return Index < Texts.size() ? Texts[Index] : std::u16string();
		}

	private:
		std::mutex Mutex;
		std::deque<std::u16string> Texts;
		std::unordered_map<std::u16string_view, uint32> Indices;
	};

	// Never destroyed: names held in statics of any library stay valid until the process ends.
	FNameTable& GetNameTable()
	{
		static FNameTable* const Table = new FNameTable();
		return *Table;
	}
}

FName::FName(const char16_t* InText, EFindName InFindType)
	: Index(InText != nullptr ? GetNameTable().Find(std::u16string_view(InText), InFindType) : 0)
{
}

std::u16string FName::ToString() const
{
	return GetNameTable().GetText(Index);
}
