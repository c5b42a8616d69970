// Values quoted in messages for the user, cut so that no message grows with a file or an
// argument: a 20 MB string in a layout file gives a line of a hundred bytes.
#pragma once

#include "AmbisonicsInterchangeApi.h"

#include <cstddef>
#include <string>
#include <string_view>

// The longest value (a token, a line, a JSON value) and the longest name (a file name, a path)
// quoted whole.
inline constexpr std::size_t MaxQuotedValueBytes = 64;
inline constexpr std::size_t MaxQuotedNameBytes = 1024;

// Text between Quote marks when it has at most MaxBytes bytes; otherwise its first MaxBytes
// bytes (whole UTF-8 characters), "…" and its length after the closing mark:
// 'xxxx…' (20000000 bytes). JSON text, which carries its own quotes, takes an empty Quote.
AMBISONICSINTERCHANGE_API std::string QuoteForMessage(
	std::string_view Text, std::string_view Quote = "'", std::size_t MaxBytes = MaxQuotedValueBytes);

// A file name or path in quotes: QuoteForMessage with MaxQuotedNameBytes.
AMBISONICSINTERCHANGE_API std::string QuoteName(std::string_view Name);
