// The rotation kernel of every order on every kernel target gives the bits of the plain loop.
#include "AmbisonicsFormat.h"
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
	// The fixture adds nothing to its base; it gives the four parameterised tests below a common
	// name. Each test calls the function table that Kernels() returns for the current target and
	// compares raw bits with a scalar reference.
	class AmbisonicsRotationKernel : public TestSupport::FKernelLevelTest
	{
	};
	SFR_INSTANTIATE_FOR_EVERY_KERNEL_TARGET(AmbisonicsRotationKernel);

	// The kernel reads whole vectors past the last column.
	constexpr int ColumnPadding = 16;
	// 286 is the sum of (2L+1)² for degrees 0 to 5: 1 + 9 + 25 + 49 + 81 + 121. Order 6 would add
	// 13² = 169 elements, so a higher maximum order needs this number changed, along with the
	// literal 286, 36 and 6 sizes in the tests below.
	constexpr int NumColumnFloats = 286 + ColumnPadding;
}

TEST_P(AmbisonicsRotationKernel, EveryOrderMatchesThePlainLoopApartAndInPlace)
{
	// Matrix elements and samples of widely spread magnitudes, so that another order of the sums
	// or a fused product changes the result; special values among them; every length to past two
	// tiles, and a long block.
	int NumCases = 0;
	for (int Order = 0; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
	{
		const int NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		std::vector<int> FrameCounts = {31, 63, 64, 65, 127, 128, 129, 1025};
		// Adds the lengths 0 to 19, so short tails of each size and the empty block are run too.
		for (int Count = 0; Count < 20; ++Count)
		{
			FrameCounts.push_back(Count);
		}
		for (const int Frames : FrameCounts)
		{
			for (int SpecialEvery : {0, 5})
			{
				// The seed depends on the case number, so a case gets the same data on each run.
				// The draws share one stream: reordering the Fill calls changes the data.
				FTestNumbers Numbers(500 + NumCases);
				// Each output sums several matrix products, so special matrix elements are kept
				// rarer (one in 20) than special samples (one in 5).
				std::vector<float> Columns = Numbers.Fill(NumColumnFloats, SpecialEvery == 0 ? 0 : 20);
				const std::vector<float> Input = Numbers.Fill(size_t(Frames) * NumChannels, SpecialEvery);
				const std::vector<float> Expected = Reference::AmbisonicsRotated(Input, Frames, Order, Columns.data());

				// The start offset cycles through 0 to 4 floats. An order has 56 cases and 56 % 5
				// is 1, so the same length and special setting starts one float further along at
				// the next order.
				FPlacedArray Output(Input.size(), NumCases % 5);
				Kernels().AmbisonicsRotate(Frames, Order, Columns.data(), Input.data(), Output.Data);
				ASSERT_TRUE(SameBitsEverywhere(Expected.data(), Output.Data, Output.Count))
					<< "order " << Order << ", " << Frames << " frames";
				// The bit comparison stops at the array's end, so a tail store that runs over it
				// shows up only here. With 0 frames there are no samples to compare and this is
				// the whole check.
				ASSERT_TRUE(Output.GuardsIntact()) << "order " << Order << ", " << Frames << " frames";

				// Source and destination are the same memory here, so a kernel that stores a
				// channel before reading it for the frame's other sums fails. Expected came from
				// the separate Input, which this call cannot overwrite.
				FPlacedArray InPlace(Input.size(), (NumCases + 2) % 5);
				InPlace.Set(Input);
				Kernels().AmbisonicsRotate(Frames, Order, Columns.data(), InPlace.Data, InPlace.Data);
				ASSERT_TRUE(SameBitsEverywhere(Expected.data(), InPlace.Data, InPlace.Count))
					<< "order " << Order << ", " << Frames << " frames in place";
				ASSERT_TRUE(InPlace.GuardsIntact());
				++NumCases;
			}
		}
	}
	// Six orders, 28 lengths (8 listed and 20 counted) and two special settings; a loop that
	// silently ran fewer cases would fail here.
	EXPECT_EQ(NumCases, 6 * 28 * 2);
}

// A matrix of its own for every frame, interpolated: the fractions as the rotator's segments
// take them and as random numbers, so that a product or sum taken otherwise shows.
TEST_P(AmbisonicsRotationKernel, TheInterpolatedRotationMatchesThePlainLoopApartAndInPlace)
{
	int NumCases = 0;
	for (int Order = 0; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
	{
		const int NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		for (const int Frames : {0, 1, 3, 17, 63, 64, 65, 129, 256})
		{
			for (int SpecialEvery : {0, 5})
			{
				FTestNumbers Numbers(700 + NumCases);
				const std::vector<float> Start = Numbers.Fill(NumColumnFloats, SpecialEvery == 0 ? 0 : 20);
				const std::vector<float> Delta = Numbers.Fill(NumColumnFloats, SpecialEvery == 0 ? 0 : 20);
				// Drawn even when the ramp below replaces them, so Input comes from the same place
				// in the number stream either way. The fractions themselves get no special values.
				std::vector<float> Fractions = Numbers.Fill(size_t(Frames), 0);
				if (SpecialEvery == 0)
				{
					for (int Frame = 0; Frame < Frames; ++Frame)
					{
						// Dividing by a power of two is exact in float. The longest block, 256
						// frames, ends at 255/256 = 0.99609375, so the ramp stays below 1.
						Fractions[Frame] = float(Frame) / 256.0f;
					}
				}
				const std::vector<float> Input = Numbers.Fill(size_t(Frames) * NumChannels, SpecialEvery);
				const std::vector<float> Expected =
					Reference::AmbisonicsGlided(Input, Frames, Order, Start.data(), Delta.data(), Fractions.data());

				FPlacedArray Output(Input.size(), NumCases % 5);
				Kernels().AmbisonicsRotateGliding(Frames, Order, Start.data(), Delta.data(), Fractions.data(), Input.data(),
					Output.Data);
				ASSERT_TRUE(SameBitsEverywhere(Expected.data(), Output.Data, Output.Count))
					<< "order " << Order << ", " << Frames << " frames";
				ASSERT_TRUE(Output.GuardsIntact()) << "order " << Order << ", " << Frames << " frames";

				FPlacedArray InPlace(Input.size(), (NumCases + 2) % 5);
				InPlace.Set(Input);
				Kernels().AmbisonicsRotateGliding(Frames, Order, Start.data(), Delta.data(), Fractions.data(), InPlace.Data,
					InPlace.Data);
				ASSERT_TRUE(SameBitsEverywhere(Expected.data(), InPlace.Data, InPlace.Count))
					<< "order " << Order << ", " << Frames << " frames in place";
				ASSERT_TRUE(InPlace.GuardsIntact());
				++NumCases;
			}
		}
	}
	EXPECT_EQ(NumCases, 6 * 9 * 2);
}

// The expected product is built from the reference rotation: a matrix column is passed through it
// as if it were one frame of samples, which fixes the order of the sums to that of the plain loop.
TEST_P(AmbisonicsRotationKernel, TheBlockProductMatchesThePlainLoop)
{
	int NumCases = 0;
	for (int Order = 0; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
	{
		for (int SpecialEvery : {0, 7})
		{
			FTestNumbers Numbers(900 + NumCases);
			const std::vector<float> Left = Numbers.Fill(NumColumnFloats, SpecialEvery);
			// Unlike Left, Right has no padding, so at the highest order there is no room for
			// reads past its last element.
			const std::vector<float> Right = Numbers.Fill(286, SpecialEvery);
			// Column j of each degree's product block is Left's block applied to Right's column j.
			std::vector<float> Expected(286);
			// Degree 0 is a one by one block, a single product with no sum, so the loop starts at
			// degree 1.
			Expected[0] = Left[0] * Right[0];
			for (int L = 1; L <= Order; ++L)
			{
				// Degree L fills channels L² to L² + 2L, and its block is stored column after
				// column. For L = 1, Size is 3 and Offset 1: column 2 is elements 7 to 9, goes
				// into channels 1 to 3 of the frame, and the rotated channels 1 to 3 return to
				// elements 7 to 9 of Expected.
				const int Size = 2 * L + 1, Offset = Reference::RotationBlockOffset(L);
				for (int Column = 0; Column < Size; ++Column)
				{
					// One frame of order L whose degree-L samples are the column; lower degrees 0.
					std::vector<float> Frame(SoundFieldRendering::NumChannelsOfOrder(L), 0.0f);
					std::copy_n(Right.begin() + Offset + Column * Size, Size, Frame.begin() + L * L);
					const std::vector<float> Rotated = Reference::AmbisonicsRotated(Frame, 1, L, Left.data());
					std::copy_n(Rotated.begin() + L * L, Size, Expected.begin() + Offset + Column * Size);
				}
			}
			// The offset of the next degree's block is the element count up to this order, for
			// example 1 + 9 = 10 at order 1. Sizing the output to exactly that lets the guards
			// catch a kernel that writes a higher degree.
			const size_t NumElements = size_t(Reference::RotationBlockOffset(Order + 1));
			FPlacedArray Output(NumElements, NumCases % 5);
			Kernels().AmbisonicsMultiply(Order, Left.data(), Right.data(), Output.Data);
			ASSERT_TRUE(SameBitsEverywhere(Expected.data(), Output.Data, NumElements)) << "order " << Order;
			ASSERT_TRUE(Output.GuardsIntact()) << "order " << Order;
			++NumCases;
		}
	}
	EXPECT_EQ(NumCases, 12);
}

TEST_P(AmbisonicsRotationKernel, TheTurnsAboutZMatchThePlainLoops)
{
	int NumCases = 0;
	for (int Order = 0; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
	{
		for (int SpecialEvery : {0, 7})
		{
			FTestNumbers Numbers(1300 + NumCases);
			const std::vector<float> In = Numbers.Fill(NumColumnFloats, SpecialEvery);
			// Drawn independently of In rather than derived from it, so a kernel that takes an
			// element from the wrong one of the two arrays gives different bits.
			const std::vector<float> InReversed = Numbers.Fill(NumColumnFloats, SpecialEvery);
			// 36 is the number of rows over degrees 0 to 5: 1 + 3 + 5 + 7 + 9 + 11. The cosines
			// and sines are unrelated random numbers, so a kernel relying on their squares adding
			// up to 1 would not match.
			const std::vector<float> RowCos = Numbers.Fill(36 + ColumnPadding, SpecialEvery);
			const std::vector<float> RowSin = Numbers.Fill(36 + ColumnPadding, SpecialEvery);
			const std::vector<float> Cos = Numbers.Fill(6, SpecialEvery);
			const std::vector<float> Sin = Numbers.Fill(6, SpecialEvery);
			const size_t NumElements = size_t(Reference::RotationBlockOffset(Order + 1));

			const std::vector<float> Rows =
				Reference::TurnedRows(Order, RowCos.data(), RowSin.data(), In.data(), InReversed.data());
			FPlacedArray RowsOut(NumElements, NumCases % 5);
			Kernels().AmbisonicsTurnRows(Order, RowCos.data(), RowSin.data(), In.data(), InReversed.data(), RowsOut.Data);
			ASSERT_TRUE(SameBitsEverywhere(Rows.data(), RowsOut.Data, NumElements)) << "rows, order " << Order;
			ASSERT_TRUE(RowsOut.GuardsIntact()) << "rows, order " << Order;

			const std::vector<float> Columns = Reference::TurnedColumns(Order, Cos.data(), Sin.data(), In.data());
			// The shift by 3 gives this array a different start offset from RowsOut in the same
			// case.
			FPlacedArray ColumnsOut(NumElements, (NumCases + 3) % 5);
			Kernels().AmbisonicsTurnColumns(Order, Cos.data(), Sin.data(), In.data(), ColumnsOut.Data);
			ASSERT_TRUE(SameBitsEverywhere(Columns.data(), ColumnsOut.Data, NumElements)) << "columns, order " << Order;
			ASSERT_TRUE(ColumnsOut.GuardsIntact()) << "columns, order " << Order;
			++NumCases;
		}
	}
	EXPECT_EQ(NumCases, 12);
}
