// What the fuzz targets ask of every refusal: one line, no longer than MaxBytes, however large
// or strange the input. Anything else aborts, which the fuzzer reports as a finding.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>

inline void AbortUnlessOneLine(const std::string& Message, std::size_t MaxBytes)
{
	if (Message.size() > MaxBytes || Message.find('\n') != std::string::npos)
	{
		std::abort();
	}
}
