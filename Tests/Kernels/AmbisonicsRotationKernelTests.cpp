// The rotation kernel of every order on every kernel target gives the bits of the plain loop.
#include "KernelLevelFixture.h"
#include "KernelTestData.h"
#include "Kernels/KernelTable.h"
#include "Reference/AmbisonicsRotationReference.h"

#include <gtest/gtest.h>

#include <vector>

using TestSupport::FPlacedArray;
using TestSupport::FTestNumbers;
using TestSupport::SameBitsEverywhere;

namespace
{
	// Feeds seeded random matrices and samples to four entries of the kernel table and compares
	// the results bit for bit with reference loops run on the same arrays. Each case computes the
	// expected values first, lets the kernel write into an array of just the needed length, then
	// checks the values and the guards around them. The running case number picks both the seed
	// and the array's offset, so a failing case comes back with the same data. The count at the
	// end of each test shows that no case was left out.
	class AmbisonicsRotationKernel : public TestSupport::FKernelLevelTest
	{
	};
	SFR_INSTANTIATE_FOR_EVERY_KERNEL_TARGET(AmbisonicsRotationKernel);

	// The kernel reads whole vectors past the last column.
	constexpr int ColumnPadding = 16;
	// 286 is 1 + 9 + 25 + 49 + 81 + 121, the (2L + 1)² elements of the blocks of degrees 0 to 5. A
	// higher order in the tests needs more here and in the unpadded arrays of 286.
	constexpr int NumColumnFloats = 286 + ColumnPadding;
}

TEST_P(AmbisonicsRotationKernel, EveryOrderMatchesThePlainLoopApartAndInPlace)
{
	// Matrix elements and samples of widely spread magnitudes, so that another order of the sums
	// or a fused product changes the result; special values among them; every length to past two
	// tiles, and a long block.
	int NumCases = 0;
	for (int Order = 0; Order <= 5; ++Order)
	{
		const int NumChannels = (Order + 1) * (Order + 1);
		std::vector<int> FrameCounts = {31, 63, 64, 65, 127, 128, 129, 1025};
		for (int Count = 0; Count < 20; ++Count)
		{
			FrameCounts.push_back(Count);
		}
		for (const int Frames : FrameCounts)
		{
			for (int SpecialEvery : {0, 5})
			{
				FTestNumbers Numbers(500 + NumCases);
				// Specials are rarer here than in the samples: a special matrix element reaches
				// every frame, a special sample only its own.
				std::vector<float> Columns = Numbers.Fill(NumColumnFloats, SpecialEvery == 0 ? 0 : 20);
				const std::vector<float> Input = Numbers.Fill(size_t(Frames) * NumChannels, SpecialEvery);
				const std::vector<float> Expected = Reference::AmbisonicsRotated(Input, Frames, Order, Columns.data());

				// As 5 is odd, both special settings meet each offset. Case 7 puts this array at
				// offset 2 and the in-place one at 4.
				FPlacedArray Output(Input.size(), NumCases % 5);
				Kernels().AmbisonicsRotate(Frames, Order, Columns.data(), Input.data(), Output.Data);
				ASSERT_TRUE(SameBitsEverywhere(Expected.data(), Output.Data, Output.Count))
					<< "order " << Order << ", " << Frames << " frames";
				ASSERT_TRUE(Output.GuardsIntact()) << "order " << Order << ", " << Frames << " frames";

				FPlacedArray InPlace(Input.size(), (NumCases + 2) % 5);
				InPlace.Set(Input);
				// Input and output are one array, so samples must be read before they are
				// overwritten; Expected came from the separate Input and stays valid.
				Kernels().AmbisonicsRotate(Frames, Order, Columns.data(), InPlace.Data, InPlace.Data);
				ASSERT_TRUE(SameBitsEverywhere(Expected.data(), InPlace.Data, InPlace.Count))
					<< "order " << Order << ", " << Frames << " frames in place";
				ASSERT_TRUE(InPlace.GuardsIntact());
				++NumCases;
			}
		}
	}
	// The 8 listed lengths and 0 to 19 make 28.
	EXPECT_EQ(NumCases, 6 * 28 * 2);
}
