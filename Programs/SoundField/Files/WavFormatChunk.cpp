#include "WavFormatChunk.h"

#include "ProgramError.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace
{
	constexpr std::size_t FormatChunkOffset = 12;
	constexpr std::size_t FormatOffset = FormatChunkOffset + 8;
	constexpr uint16_t FormatIeeeFloat = 3;
	constexpr uint16_t FormatExtensible = 0xFFFE;
	constexpr std::size_t PlainFormatSize = 16;
	constexpr std::size_t ExtensibleFormatSize = 40;
	constexpr std::size_t HeaderBytes = FormatOffset + ExtensibleFormatSize + 12;

	uint32_t ReadLittleEndian(const unsigned char* Bytes, int NumBytes)
	{
		uint32_t Value = 0;
		for (int Index = NumBytes - 1; Index >= 0; --Index)
		{
			Value = (Value << 8) | Bytes[Index];
		}
		return Value;
	}

	void WriteLittleEndian(unsigned char* Bytes, uint32_t Value, int NumBytes)
	{
		for (int Index = 0; Index < NumBytes; ++Index)
		{
			Bytes[Index] = static_cast<unsigned char>(Value >> (8 * Index));
		}
	}

	bool IsTag(const unsigned char* Bytes, const char* Tag)
	{
		return std::memcmp(Bytes, Tag, 4) == 0;
	}

	// The size of the format chunk when it is a float one without the extension size and the
	// fact chunk follows it, else 0.
	std::size_t FloatFormatSizeToExtend(const std::array<unsigned char, HeaderBytes>& Header, std::size_t NumRead)
	{
		if (NumRead < FormatOffset + PlainFormatSize + 12 || !IsTag(&Header[0], "RIFF") || !IsTag(&Header[8], "WAVE")
			|| !IsTag(&Header[FormatChunkOffset], "fmt "))
		{
			return 0;
		}
		const std::size_t Size = ReadLittleEndian(&Header[FormatChunkOffset + 4], 4);
		const uint32_t Tag = ReadLittleEndian(&Header[FormatOffset], 2);
		const bool bPlainFloat = Size == PlainFormatSize && Tag == FormatIeeeFloat;
		// The sub-format GUID starts with the format tag it stands for.
		const bool bExtensibleFloat = Size == ExtensibleFormatSize && Tag == FormatExtensible
			&& NumRead == HeaderBytes && ReadLittleEndian(&Header[FormatOffset + 24], 2) == FormatIeeeFloat;
		if (!bPlainFloat && !bExtensibleFloat)
		{
			return 0;
		}
		const unsigned char* Fact = &Header[FormatOffset + Size];
		return IsTag(Fact, "fact") && ReadLittleEndian(Fact + 4, 4) == 4 ? Size : 0;
	}
}

void AddFloatFormatExtensionSize(const std::string& Path, const std::string& ShownPath)
{
	std::fstream File(Path, std::ios::in | std::ios::out | std::ios::binary);
	std::array<unsigned char, HeaderBytes> Header{};
	File.read(reinterpret_cast<char*>(Header.data()), Header.size());
	const std::size_t NumRead = static_cast<std::size_t>(File.gcount());
	if (!File && !File.eof())
	{
		throw FProgramError("cannot read back '" + ShownPath + "'");
	}
	const std::size_t Size = FloatFormatSizeToExtend(Header, NumRead);
	if (Size == 0)
	{
		return;
	}
	// From the format chunk's size field on: the size grown by two, the chunk body unchanged,
	// the extension size 0, then a padding chunk of two bytes where the fact chunk was.
	std::array<unsigned char, HeaderBytes> Rewritten = Header;
	WriteLittleEndian(&Rewritten[FormatChunkOffset + 4], static_cast<uint32_t>(Size + 2), 4);
	unsigned char* After = &Rewritten[FormatOffset + Size];
	WriteLittleEndian(After, 0, 2);
	std::memcpy(After + 2, "JUNK", 4);
	WriteLittleEndian(After + 6, 2, 4);
	WriteLittleEndian(After + 10, 0, 2);
	File.clear();
	File.seekp(0);
	File.write(reinterpret_cast<const char*>(Rewritten.data()), static_cast<std::streamsize>(FormatOffset + Size + 12));
	File.flush();
	if (!File)
	{
		throw FProgramError("cannot write '" + ShownPath + "'");
	}
}
