// The convolver's transforms and sums at every kernel level: the transforms against the DFT in
// double within a bound from the float format, the sums against plain loops bit for bit, and
// every level's bits equal to the baseline's.
#include "BinauralTestSupport.h"
#include "Kernels/ConvolutionKernelTable.h"
#include "Kernels/KernelLevel.h"
#include "Kernels/TwiddleTable.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <vector>

namespace
{
	using namespace BinauralTest;
	using SoundFieldRendering::EKernelLevel;
	// Lane data is interleaved: item N of lane L lies at N * W + L, for time samples as for
	// spectrum bins. LaneSignals writes lanes 1 to 3 by hand, so W must be at least 4.
	constexpr int32 W = ConvolutionLanes;

	// Selects the best kernel level when it leaves scope, not the level that was set before it, so
	// a function that steps through the levels does not leave later code on the last one tried.
	struct FRestoreLevel
	{
		~FRestoreLevel() { SoundFieldRendering::SetKernelLevelForTesting(SoundFieldRendering::GetBestKernelLevel()); }
	};

	// The table of every level this build and CPU run, the baseline first.
	std::vector<const FConvolutionKernelTable*> EveryLevel()
	{
		const FRestoreLevel Restore;
		std::vector<const FConvolutionKernelTable*> Tables;
		for (EKernelLevel Level : SoundFieldRendering::AllKernelLevels)
		{
			if (SoundFieldRendering::SetKernelLevelForTesting(Level))
			{
				// The pointer is used after the level has changed again, so GetConvolutionKernels
				// must return a reference to a table that outlives the switch.
				Tables.push_back(&GetConvolutionKernels());
			}
		}
		return Tables;
	}

	// Stricter than comparing floats: 0.0 and -0.0 differ, and a NaN matches the same NaN bits.
	// The sizes are compared first, so memcmp stays inside both arrays.
	bool SameBits(const std::vector<float>& Left, const std::vector<float>& Right)
	{
		return Left.size() == Right.size() && std::memcmp(Left.data(), Right.data(), sizeof(float) * Left.size()) == 0;
	}

	// A radix-2 transform of N points passes every value through log2 N butterflies and the real
	// one a last step: each adds at most about 4ε of the largest magnitude any value can reach,
	// the sum of the input's magnitudes (sums and differences, a product by a twiddle rounded
	// to the float nearest its exact value).
	double TransformBound(int32 Size, double SumOfMagnitudes)
	{
		// At 32 points the factor is (5 + 2) · 4ε = 28ε, about 3.3e-6 of the sum of magnitudes.
		// For silence the bound is 0.
		return (std::log2(static_cast<double>(Size)) + 2.0) * 4.0 * FLT_EPSILON * SumOfMagnitudes;
	}

	// Time data for every lane: random in most, an impulse, a constant and silence in three.
	std::vector<float> LaneSignals(int32 Size, unsigned Seed)
	{
		std::vector<float> Time = RandomSignal(static_cast<std::size_t>(Size) * W, Seed);
		for (int32 N = 0; N < Size; ++N)
		{
			// The impulse sits at sample 3 and not at 0, where its spectrum would be 1 in each bin
			// and a wrong twiddle could go unseen.
			Time[static_cast<std::size_t>(N) * W + 1] = N == 3 ? 1.0f : 0.0f;
			Time[static_cast<std::size_t>(N) * W + 2] = 0.5f;
			Time[static_cast<std::size_t>(N) * W + 3] = 0.0f;
		}
		return Time;
	}
}

// Runs each level on the same input and holds it to the first level's bits, then measures only
// those bits against the DFT: equal bits carry the bound over to the other levels.
TEST(ConvolutionKernels, ForwardLanesIsTheRealDftOfEachLaneAtEveryLevel)
{
	const std::vector<const FConvolutionKernelTable*> Tables = EveryLevel();
	ASSERT_FALSE(Tables.empty());
	for (const int32 Size : {32, 64, 512, 2048})
	{
		std::vector<float> Cos;
		std::vector<float> Sin;
		MakeTwiddleTable(Size, Cos, Sin);
		const std::vector<float> Time = LaneSignals(Size, static_cast<unsigned>(Size));
		const int32 NumBins = Size / 2 + 1;
		std::vector<float> Baseline;
		for (const FConvolutionKernelTable* Kernels : Tables)
		{
			// The first NumBins * W floats take the real parts, the rest the imaginary parts. The
			// start value -1 makes a bin that is left unwritten miss the DFT.
			std::vector<float> Spectrum(2 * static_cast<std::size_t>(NumBins) * W, -1.0f);
			std::vector<float> Work(4 * static_cast<std::size_t>(Size / 2) * W * 2);
			Kernels->ForwardLanes(Size, Cos.data(), Sin.data(), Time.data(), Spectrum.data(),
				Spectrum.data() + static_cast<std::size_t>(NumBins) * W, Work.data());
			if (Baseline.empty())
			{
				Baseline = Spectrum;
			}
			EXPECT_TRUE(SameBits(Spectrum, Baseline)) << Size << " points: a level's bits differ from the baseline's";
		}
		for (int32 Lane = 0; Lane < W; ++Lane)
		{
			double SumOfMagnitudes = 0.0;
			for (int32 N = 0; N < Size; ++N)
			{
				SumOfMagnitudes += std::abs(Time[static_cast<std::size_t>(N) * W + Lane]);
			}
			double Largest = 0.0;
			for (int32 K = 0; K < NumBins; ++K)
			{
				std::complex<double> Exact = 0.0;
				for (int32 N = 0; N < Size; ++N)
				{
					// The product K * N is reduced modulo Size before it becomes an angle, which
					// keeps the angle within one turn and its rounding small. At 32 points, K = 5
					// and N = 13 give 65 % 32 = 1, one 32nd of a turn.
					const double Angle = -2.0 * std::numbers::pi * static_cast<double>((static_cast<int64>(K) * N) % Size) / Size;
					Exact += static_cast<double>(Time[static_cast<std::size_t>(N) * W + Lane]) * std::polar(1.0, Angle);
				}
				const std::complex<double> Got(Baseline[static_cast<std::size_t>(K) * W + Lane],
					Baseline[(static_cast<std::size_t>(NumBins) + K) * W + Lane]);
				Largest = std::max(Largest, std::abs(Got - Exact));
			}
			EXPECT_LE(Largest, TransformBound(Size, SumOfMagnitudes)) << Size << " points, lane " << Lane;
			if (Lane == 3)
			{
				EXPECT_EQ(Largest, 0.0) << "silence stays silence";
			}
		}
	}
}

// The kernel takes the half spectra of two ears and returns only the last Size / 2 samples of
// each, without dividing by Size. The plain sums below follow both conventions.
TEST(ConvolutionKernels, InverseStereoIsTheInverseDftOfBothEarsAtEveryLevel)
{
	const std::vector<const FConvolutionKernelTable*> Tables = EveryLevel();
	for (const int32 Size : {32, 512, 2048})
	{
		std::vector<float> Cos;
		std::vector<float> Sin;
		MakeTwiddleTable(Size, Cos, Sin);
		const int32 NumBins = Size / 2 + 1;
		// Spectra of real signals: the DC and middle bins real.
		std::vector<float> Spectra = RandomSignal(4 * static_cast<std::size_t>(NumBins), static_cast<unsigned>(Size) + 1);
		for (const int32 Ear : {0, 2})
		{
			// Spectra holds four blocks of NumBins: real and imaginary parts of one ear, then of
			// the other. Ear is the first block of its pair, so at 32 points (17 bins) the zeros
			// go to 17 and 33, then to 51 and 67.
			Spectra[static_cast<std::size_t>(Ear + 1) * NumBins] = 0.0f;
			Spectra[static_cast<std::size_t>(Ear + 2) * NumBins - 1] = 0.0f;
		}
		const float* Bins[4];
		for (int32 Part = 0; Part < 4; ++Part)
		{
			Bins[Part] = Spectra.data() + static_cast<std::size_t>(Part) * NumBins;
		}
		std::vector<float> Baseline;
		for (const FConvolutionKernelTable* Kernels : Tables)
		{
			std::vector<float> Ears(static_cast<std::size_t>(Size), -1.0f);
			std::vector<float> Work(6 * static_cast<std::size_t>(Size));
			Kernels->InverseStereo(Size, Cos.data(), Sin.data(), Bins[0], Bins[1], Bins[2], Bins[3], Ears.data(),
				Ears.data() + Size / 2, Work.data());
			if (Baseline.empty())
			{
				Baseline = Ears;
			}
			EXPECT_TRUE(SameBits(Ears, Baseline)) << Size << " points: a level's bits differ from the baseline's";
		}
		for (int32 Ear = 0; Ear < 2; ++Ear)
		{
			const float* Re = Bins[2 * Ear];
			const float* Im = Bins[2 * Ear + 1];
			// The inner bins count twice because each stands for itself and its conjugate in the
			// upper half of the spectrum; DC and the middle bin have no such partner.
			double SumOfMagnitudes = std::abs(Re[0]) + std::abs(Re[NumBins - 1]);
			for (int32 K = 1; K + 1 < NumBins; ++K)
			{
				SumOfMagnitudes += 2.0 * std::abs(std::complex<double>(Re[K], Im[K]));
			}
			double Largest = 0.0;
			for (int32 N = Size / 2; N < Size; ++N)
			{
				// The middle bin turns by half a turn per sample, so its factor is just +1 or -1.
				double Exact = Re[0] + Re[NumBins - 1] * (N % 2 == 0 ? 1.0 : -1.0);
				for (int32 K = 1; K + 1 < NumBins; ++K)
				{
					const double Angle = 2.0 * std::numbers::pi * static_cast<double>((static_cast<int64>(K) * N) % Size) / Size;
					Exact += 2.0 * (Re[K] * std::cos(Angle) - Im[K] * std::sin(Angle));
				}
				// Time N of the second half is entry N - Size / 2 of the ear's block: at 32
				// points, ear 1 and N = 20 read entry 16 + 4 = 20.
				Largest = std::max(Largest, std::abs(Baseline[static_cast<std::size_t>(Ear) * Size / 2 + N - Size / 2] - Exact));
			}
			// Both ears share one complex transform: the bound takes the two spectra together.
			EXPECT_LE(Largest, TransformBound(Size, 2.0 * SumOfMagnitudes)) << Size << " points, ear " << Ear;
		}
	}
}

TEST(ConvolutionKernels, SumsAreThePlainLoopsAtEveryLevel)
{
	constexpr int32 NumBins = 33;
	constexpr int32 NumPartitions = 5;
	// A newest slot in the middle of the ring makes the walk wrap: the slots are visited in the
	// order 2, 1, 0, 4, 3.
	constexpr int32 Newest = 2;
	constexpr int64 SlotStride = NumBins * W + 7; // a gap between partitions, never read
	const std::vector<float> Data = RandomSignal(6 * NumPartitions * SlotStride, 99);
	const float* Part[6];
	for (int32 Index = 0; Index < 6; ++Index)
	{
		Part[Index] = Data.data() + static_cast<std::size_t>(Index) * NumPartitions * SlotStride;
	}
	std::vector<float> Signs(W);
	for (int32 Lane = 0; Lane < W; ++Lane)
	{
		// The multiple-of-3 test wins over the second one, so lane 13 would get 0 but lane 15
		// would get -1. Negated, dropped and kept lanes are thus mixed.
		Signs[Lane] = Lane % 3 == 0 ? -1.0f : Lane > 12 ? 0.0f : 1.0f;
	}
	// The plain loops: each lane and bin over the partitions, newest slot first.
	std::vector<float> Expected(4 * NumBins * W + 4 * NumBins);
	for (int32 Ear = 0; Ear < 2; ++Ear)
	{
		for (int32 Bin = 0; Bin < NumBins; ++Bin)
		{
			for (int32 Lane = 0; Lane < W; ++Lane)
			{
				float Re = 0.0f;
				float Im = 0.0f;
				for (int32 Partition = 0; Partition < NumPartitions; ++Partition)
				{
					// NumPartitions is added before the remainder because % keeps the sign in C++:
					// partition 3 gives (2 - 3 + 5) % 5 = 4. The input is indexed by slot and the
					// filter by partition, so the newest input meets the first filter partition.
					const int32 Slot = (Newest - Partition + NumPartitions) % NumPartitions;
					const std::size_t X = Slot * SlotStride + Bin * W + Lane;
					const std::size_t H = Partition * SlotStride + Bin * W + Lane;
					const float XRe = Part[0][X];
					const float XIm = Part[1][X];
					const float HRe = Part[2 + 2 * Ear][H];
					const float HIm = Part[3 + 2 * Ear][H];
					// The grouping is part of what is tested. Results are compared bit for bit, so
					// a kernel that adds in another order or rounds a product and sum only once
					// can differ in the last bit.
					Re = Re + (XRe * HRe - XIm * HIm);
					Im = Im + (XRe * HIm + XIm * HRe);
				}
				Expected[(2 * Ear * NumBins + Bin) * W + Lane] = Re;
				Expected[((2 * Ear + 1) * NumBins + Bin) * W + Lane] = Im;
			}
		}
	}
	float* ExpectedSums = Expected.data() + 4 * NumBins * W;
	for (int32 Bin = 0; Bin < NumBins; ++Bin)
	{
		// Only the first ear's accumulators are summed, as in the SumLanes call below; Part 0 is
		// real and 1 imaginary. Lanes are added in ascending order from zero, which fixes the
		// rounding.
		float Plain[2] = {0.0f, 0.0f};
		float Turned[2] = {0.0f, 0.0f};
		for (int32 Lane = 0; Lane < W; ++Lane)
		{
			for (int32 Part = 0; Part < 2; ++Part)
			{
				const float Value = Expected[(Part * NumBins + Bin) * W + Lane];
				Plain[Part] += Value;
				Turned[Part] += Signs[Lane] * Value;
			}
		}
		for (int32 Part = 0; Part < 2; ++Part)
		{
			// 0.25 is what Got holds before the calls: SumLanes must add its finished lane sum to
			// the output. The accumulators in Expected lack it, so MultiplyAccumulateLanes must
			// overwrite what it finds.
			ExpectedSums[Part * NumBins + Bin] = 0.25f + Plain[Part];
			ExpectedSums[(2 + Part) * NumBins + Bin] = 0.25f + Turned[Part];
		}
	}
	for (const FConvolutionKernelTable* Kernels : EveryLevel())
	{
		std::vector<float> Got(Expected.size(), 0.25f);
		float* Acc = Got.data();
		Kernels->MultiplyAccumulateLanes(NumBins, NumPartitions, Newest, SlotStride, Part[0], Part[1], Part[2], Part[3],
			Part[4], Part[5], Acc, Acc + NumBins * W, Acc + 2 * NumBins * W, Acc + 3 * NumBins * W);
		float* Sums = Got.data() + 4 * NumBins * W;
		Kernels->SumLanes(NumBins, Acc, Acc + NumBins * W, Signs.data(), Sums, Sums + NumBins, Sums + 2 * NumBins,
			Sums + 3 * NumBins);
		EXPECT_TRUE(SameBits(Got, Expected));
	}
}
