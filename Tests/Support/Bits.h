// Comparing floats bit for bit, with messages that show the bits.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace TestSupport
{
	inline std::string Bits(float Value)
	{
		char Text[64];
		std::snprintf(Text, sizeof(Text), "%a (0x%08x)", Value, std::bit_cast<uint32_t>(Value));
		return Text;
	}

	// Identical bits, signs of zero included; any NaN matches any NaN. Where two NaNs meet in
	// one operation, IEEE 754 leaves open which of them comes out, and the compiler may swap
	// the operands of the reference itself, so a NaN's sign and payload carry no meaning here.
	inline testing::AssertionResult SameBits(float Expected, float Actual)
	{
		if (std::bit_cast<uint32_t>(Expected) == std::bit_cast<uint32_t>(Actual)
			|| (std::isnan(Expected) && std::isnan(Actual)))
		{
			return testing::AssertionSuccess();
		}
		return testing::AssertionFailure() << "expected " << Bits(Expected) << ", got " << Bits(Actual);
	}

	// Every element of Actual has the bits of Expected (SameBits), reported with its index.
	inline testing::AssertionResult SameBitsEverywhere(const float* Expected, const float* Actual, size_t Count)
	{
		for (size_t Index = 0; Index < Count; ++Index)
		{
			if (testing::AssertionResult Same = SameBits(Expected[Index], Actual[Index]); !Same)
			{
				return Same << " at element " << Index;
			}
		}
		return testing::AssertionSuccess();
	}

	inline int CountDifferentBits(const std::vector<float>& A, const std::vector<float>& B)
	{
		if (A.size() != B.size())
		{
			return -1;
		}
		int Count = 0;
		for (size_t Index = 0; Index < A.size(); ++Index)
		{
			Count += SameBits(A[Index], B[Index]) ? 0 : 1;
		}
		return Count;
	}
}
