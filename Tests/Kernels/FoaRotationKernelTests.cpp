// The first-order rotation kernels on every kernel target give the bits of the plain loops, and
// both rotations of the decoder at each level give the bits of their references.
#include "KernelLevelFixture.h"
#include "KernelTestData.h"
#include "Kernels/KernelTable.h"
#include "Reference/RotationReference.h"
#include "SoundFieldDecoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using TestSupport::FPlacedArray;
using TestSupport::FTestNumbers;
using TestSupport::SameBitsEverywhere;

namespace
{
	class RotationKernel : public TestSupport::FKernelLevelTest
	{
	};
	SFR_INSTANTIATE_FOR_EVERY_KERNEL_TARGET(RotationKernel);

	std::vector<float> ReferenceRotated(const std::vector<float>& Frames, int NumFrames, const Reference::FMatrix4& Matrix)
	{
		std::vector<float> Rotated(Frames);
		for (int Frame = 0; Frame < NumFrames; ++Frame)
		{
			const auto Out = Reference::Apply(Matrix, Frames.data() + 4 * Frame);
			std::copy(Out.begin(), Out.end(), Rotated.begin() + 4 * Frame);
		}
		return Rotated;
	}

	// A rotation matrix of random angles (elements are floats widened), or, with bAnyDoubles,
	// random doubles of no float value, whose products round.
	Reference::FMatrix4 RandomMatrix(std::mt19937& Random, bool bAnyDoubles)
	{
		std::uniform_real_distribution<float> Angle(-7.0f, 7.0f);
		Reference::FMatrix4 Matrix = Reference::FoaMatrix(Angle(Random), Angle(Random), Angle(Random));
		if (bAnyDoubles)
		{
			std::uniform_real_distribution<double> Element(-1.0, 1.0);
			for (auto& Row : Matrix)
			{
				for (double& Value : Row)
				{
					Value = Element(Random);
				}
			}
		}
		return Matrix;
	}

	const double* Elements(const Reference::FMatrix4& Matrix)
	{
		return Matrix[0].data();
	}

	Vy::Math::TQuat<double> RandomRotation(std::mt19937& Random)
	{
		std::normal_distribution<double> Component;
		Vy::Math::TQuat<double> Q{Component(Random), Component(Random), Component(Random), Component(Random)};
		const double Norm = std::sqrt(Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W);
		return {Q.X / Norm, Q.Y / Norm, Q.Z / Norm, Q.W / Norm};
	}

	Reference::FMatrix4 EulerMatrix(const Vy::Math::TQuat<double>& Rotation)
	{
		const Vy::Math::TVector<double> Euler = Rotation.Euler();
		return Reference::FoaMatrixFromDegrees(float(Euler.X), float(Euler.Y), float(Euler.Z));
	}
}

TEST_P(RotationKernel, OneMatrixMatchesThePlainLoopApartAndInPlace)
{
	// Rotation matrices (their products exact, so fused) and matrices of arbitrary doubles
	// (products rounded, nothing fused); every length to two tiles and beyond; special samples.
	std::mt19937 Random(31);
	int NumCases = 0;
	for (bool bAnyDoubles : {false, true})
	{
		for (int NumFrames = 0; NumFrames <= 36; ++NumFrames)
		{
			for (int SpecialEvery : {0, 3})
			{
				const int Frames = NumFrames == 36 ? 1025 : NumFrames;
				const Reference::FMatrix4 Matrix = RandomMatrix(Random, bAnyDoubles);
				FTestNumbers Numbers(100 + NumCases);
				const std::vector<float> Input = Numbers.Fill(size_t(Frames) * 4, SpecialEvery);
				const std::vector<float> Expected = ReferenceRotated(Input, Frames, Matrix);

				FPlacedArray Output(Input.size(), NumCases % 4);
				Kernels().FoaRotate(Frames, Elements(Matrix), Input.data(), Output.Data);
				ASSERT_TRUE(SameBitsEverywhere(Expected.data(), Output.Data, Output.Count))
					<< Frames << " frames, any doubles " << bAnyDoubles;
				ASSERT_TRUE(Output.GuardsIntact());

				FPlacedArray InPlace(Input.size(), (NumCases + 1) % 4);
				InPlace.Set(Input);
				Kernels().FoaRotate(Frames, Elements(Matrix), InPlace.Data, InPlace.Data);
				ASSERT_TRUE(SameBitsEverywhere(Expected.data(), InPlace.Data, InPlace.Count)) << Frames << " frames in place";
				++NumCases;
			}
		}
	}
	EXPECT_EQ(NumCases, 2 * 37 * 2);
}

TEST_P(RotationKernel, SpecialMatrixElementsFollowThePlainLoop)
{
	// Zeros of either sign, infinities and NaNs in the matrix: a NaN element takes the unfused
	// path and still gives the plain loop's results.
	FTestNumbers Numbers(808);
	for (int Case = 0; Case < 40; ++Case)
	{
		Reference::FMatrix4 Matrix;
		for (auto& Row : Matrix)
		{
			for (double& Value : Row)
			{
				Value = Numbers.Next(3);
			}
		}
		const std::vector<float> Input = Numbers.Fill(40 * 4, 4);
		const std::vector<float> Expected = ReferenceRotated(Input, 40, Matrix);
		std::vector<float> Output(Input.size());
		Kernels().FoaRotate(40, Elements(Matrix), Input.data(), Output.data());
		ASSERT_TRUE(SameBitsEverywhere(Expected.data(), Output.data(), Output.size())) << "case " << Case;
	}
}

TEST_P(RotationKernel, GlidingMatchesTheRepeatedAdditionOfThePlainLoop)
{
	std::mt19937 Random(47);
	int NumCases = 0;
	for (int NumFrames = 0; NumFrames <= 36; ++NumFrames)
	{
		for (int SpecialEvery : {0, 3})
		{
			const int Frames = NumFrames == 36 ? 1025 : NumFrames;
			const Reference::FMatrix4 End = RandomMatrix(Random, false);
			const Reference::FMatrix4 Start = RandomMatrix(Random, false);
			FTestNumbers Numbers(600 + NumCases);
			const std::vector<float> Input = Numbers.Fill(size_t(Frames) * 4, SpecialEvery);
			const std::vector<float> Expected = Reference::RotateBed(Input, Frames, End, Start);

			const double Steps = static_cast<double>(static_cast<float>(Frames));
			Reference::FMatrix4 Step;
			for (int Row = 0; Row < 4; ++Row)
			{
				for (int Column = 0; Column < 4; ++Column)
				{
					Step[Row][Column] = (End[Row][Column] - Start[Row][Column]) / Steps;
				}
			}
			FPlacedArray Output(Input.size(), NumCases % 4);
			Kernels().FoaRotateGliding(Frames, Elements(Start), Elements(Step), Input.data(), Output.Data);
			ASSERT_TRUE(SameBitsEverywhere(Expected.data(), Output.Data, Output.Count)) << Frames << " frames";
			ASSERT_TRUE(Output.GuardsIntact());

			std::vector<float> InPlace = Input;
			Kernels().FoaRotateGliding(Frames, Elements(Start), Elements(Step), InPlace.data(), InPlace.data());
			ASSERT_TRUE(SameBitsEverywhere(Expected.data(), InPlace.data(), InPlace.size())) << Frames << " frames in place";
			++NumCases;
		}
	}
	EXPECT_EQ(NumCases, 37 * 2);
}

TEST_P(RotationKernel, TheDecodersRotationsGiveTheirReferencesAtThisLevel)
{
	if (GetParam().bSixteenLanesOnAvx2)
	{
		GTEST_SKIP() << "the module runs its own levels only";
	}
	std::mt19937 Random(5);
	FTestNumbers Numbers(6);
	for (int NumFrames : {1, 3, 17, 100})
	{
		const std::vector<float> Samples = Numbers.Fill(size_t(NumFrames) * 4 + 3, 25);

		// In place by three angles; the trailing partial frame stays.
		AlignedFloatBuffer Frames;
		Frames.Append(Samples.data(), static_cast<int32>(Samples.size()));
		FSoundFieldDecoder::FoaRotationInPlace(Frames, 170.0f, -20.0f, 30.0f);
		const std::vector<float> InPlace = ReferenceRotated(Samples, NumFrames, Reference::FoaMatrixFromDegrees(10.0f, 20.0f, 30.0f));
		EXPECT_TRUE(SameBitsEverywhere(InPlace.data(), Frames.GetData(), InPlace.size())) << NumFrames << " frames";

		// The bed, steadily and gliding.
		FAmbisonicsSoundfieldBuffer Input;
		Input.NumChannels = 4;
		Input.AudioBuffer.Append(Samples.data(), NumFrames * 4);
		FAmbisonicsSoundfieldBuffer Output;
		Output.AudioBuffer.AddZeroed(NumFrames * 4);
		const Vy::Math::TQuat<double> End = RandomRotation(Random);
		const Vy::Math::TQuat<double> Start = RandomRotation(Random);
		FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(Input, Output, End, End);
		const std::vector<float> Steady = ReferenceRotated(std::vector<float>(Samples.begin(), Samples.begin() + NumFrames * 4),
			NumFrames, EulerMatrix(End));
		EXPECT_TRUE(SameBitsEverywhere(Steady.data(), Output.AudioBuffer.GetData(), Steady.size())) << NumFrames << " frames";

		FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(Input, Output, End, Start);
		const std::vector<float> Glide = Reference::RotateBed(std::vector<float>(Samples.begin(), Samples.begin() + NumFrames * 4),
			NumFrames, EulerMatrix(End), EulerMatrix(Start));
		EXPECT_TRUE(SameBitsEverywhere(Glide.data(), Output.AudioBuffer.GetData(), Glide.size())) << NumFrames << " frames";
	}
}

TEST_P(RotationKernel, CancellingRowsShowAnyFusedOrRegroupedProduct)
{
	// Every row nearly cancels on the frames (one frame scaled by powers of two), so the output
	// is made of the low bits that a fused product that rounds, or another grouping, would
	// change: rows of floats (exact products, fused where the level can) and rows of full
	// doubles (products that round, never fused), steadily and gliding by small steps.
	std::mt19937 Random(1414);
	for (bool bFloats : {true, false})
	{
		for (int NumFrames : {1, 2, 5, 16, 17, 100})
		{
			float Base[4];
			for (float& Sample : Base)
			{
				Sample = TestSupport::UnitFloat(Random);
			}
			std::vector<float> Input(size_t(NumFrames) * 4);
			for (int Frame = 0; Frame < NumFrames; ++Frame)
			{
				for (int Channel = 0; Channel < 4; ++Channel)
				{
					Input[Frame * 4 + Channel] = std::ldexp(Base[Channel], Frame % 5 - 2);
				}
			}
			Reference::FMatrix4 Matrix;
			Reference::FMatrix4 Step;
			for (int Row = 0; Row < 4; ++Row)
			{
				const std::vector<double> Weights = TestSupport::CancellingWeights(Base, Random, bFloats);
				for (int Column = 0; Column < 4; ++Column)
				{
					Matrix[Row][Column] = Weights[Column];
					Step[Row][Column] = Row % 2 ? std::ldexp(Weights[Column], -45) : 0.0;
				}
			}
			const std::vector<float> Steady = ReferenceRotated(Input, NumFrames, Matrix);
			std::vector<float> Output(Input.size());
			Kernels().FoaRotate(NumFrames, Elements(Matrix), Input.data(), Output.data());
			ASSERT_TRUE(SameBitsEverywhere(Steady.data(), Output.data(), Output.size()))
				<< NumFrames << " frames, steady, floats " << bFloats;

			std::vector<float> Expected(Input.size());
			std::vector<float> Glided(Input.size());
			{
				// The plain glide by repeated addition of Step.
				Reference::FMatrix4 Current = Matrix;
				for (int Frame = 0; Frame < NumFrames; ++Frame)
				{
					const auto Out = Reference::Apply(Current, Input.data() + 4 * Frame);
					std::copy(Out.begin(), Out.end(), Expected.begin() + 4 * Frame);
					for (int Row = 0; Row < 4; ++Row)
					{
						for (int Column = 0; Column < 4; ++Column)
						{
							Current[Row][Column] = Current[Row][Column] + Step[Row][Column];
						}
					}
				}
			}
			Kernels().FoaRotateGliding(NumFrames, Elements(Matrix), Elements(Step), Input.data(), Glided.data());
			ASSERT_TRUE(SameBitsEverywhere(Expected.data(), Glided.data(), Glided.size()))
				<< NumFrames << " frames, gliding, floats " << bFloats;
		}
	}
}
