#include "AmbisonicsRotationTestSupport.h"

#include "AmbisonicsFormat.h"
#include "Math/Matrix.h"

#include <gtest/gtest.h>

using namespace RotationTesting;

namespace
{
	// Σk A[m][k]·B[k][n] of the degree-l blocks of two matrices, or of A and Bᵀ.
	double BlockProduct(const FAmbisonicsRotationMatrix& A, const FAmbisonicsRotationMatrix& B, int L, int M, int N,
		bool bTransposeB)
	{
		const int Size = 2 * L + 1;
		double Sum = 0.0;
		for (int K = 0; K < Size; ++K)
		{
			const double BElement = bTransposeB ? B.GetBlock(L)[N * Size + K] : B.GetBlock(L)[K * Size + N];
			Sum += A.GetBlock(L)[M * Size + K] * BElement;
		}
		return Sum;
	}

	double MaxBlockDifference(const FAmbisonicsRotationMatrix& A, const FAmbisonicsRotationMatrix& B)
	{
		double Worst = 0.0;
		for (int L = 0; L <= SoundFieldRendering::MaxAmbisonicOrder; ++L)
		{
			for (int Index = 0; Index < (2 * L + 1) * (2 * L + 1); ++Index)
			{
				Worst = std::max(Worst, std::abs(A.GetBlock(L)[Index] - B.GetBlock(L)[Index]));
			}
		}
		return Worst;
	}
}

TEST(AmbisonicsRotationMatrix, BlocksAreOrthonormalAtEveryOrder)
{
	std::mt19937 Random(378272);
	int Checked = 0;
	for (int Trial = 0; Trial < 200; ++Trial)
	{
		const FAmbisonicsRotationMatrix R = MatrixOf(RandomOrientation(Random));
		for (int L = 0; L <= SoundFieldRendering::MaxAmbisonicOrder; ++L)
		{
			for (int M = 0; M < 2 * L + 1; ++M)
			{
				for (int N = 0; N < 2 * L + 1; ++N)
				{
					ASSERT_NEAR(BlockProduct(R, R, L, M, N, true), M == N ? 1.0 : 0.0, 1e-12) << "degree " << L;
				}
			}
			++Checked;
		}
	}
	EXPECT_EQ(Checked, 200 * 6);
}

TEST(AmbisonicsRotationMatrix, ComposesAsTheQuaternionsMultiply)
{
	std::mt19937 Random(1234);
	for (int Trial = 0; Trial < 200; ++Trial)
	{
		const FQuat A = RandomOrientation(Random);
		const FQuat B = RandomOrientation(Random);
		const FAmbisonicsRotationMatrix RA = MatrixOf(A), RB = MatrixOf(B), RAB = MatrixOf(Multiply(A, B));
		for (int L = 1; L <= SoundFieldRendering::MaxAmbisonicOrder; ++L)
		{
			for (int M = 0; M < 2 * L + 1; ++M)
			{
				for (int N = 0; N < 2 * L + 1; ++N)
				{
					ASSERT_NEAR(BlockProduct(RA, RB, L, M, N, false), RAB.GetBlock(L)[M * (2 * L + 1) + N], 1e-12)
						<< "degree " << L << " trial " << Trial;
				}
			}
		}
	}
}

TEST(AmbisonicsRotationMatrix, TheConjugateUndoesTheRotationAndTheSignOfTheQuaternionDoesNotMatter)
{
	std::mt19937 Random(99);
	for (int Trial = 0; Trial < 200; ++Trial)
	{
		const FQuat Q = RandomOrientation(Random);
		const FAmbisonicsRotationMatrix R = MatrixOf(Q), Back = MatrixOf(Conjugate(Q));
		for (int L = 1; L <= SoundFieldRendering::MaxAmbisonicOrder; ++L)
		{
			for (int M = 0; M < 2 * L + 1; ++M)
			{
				for (int N = 0; N < 2 * L + 1; ++N)
				{
					ASSERT_NEAR(BlockProduct(Back, R, L, M, N, false), M == N ? 1.0 : 0.0, 1e-12);
				}
			}
		}
		EXPECT_LT(MaxBlockDifference(R, MatrixOf(FQuat(-Q.X, -Q.Y, -Q.Z, -Q.W))), 1e-12);
	}
}

// The rotated gains of a direction are the gains of the rotated direction, at every order, by
// the module's own gain calculator.
TEST(AmbisonicsRotationMatrix, RotatedGainsAreTheGainsOfTheRotatedDirection)
{
	std::mt19937 Random(2024);
	int Checked = 0;
	for (int Trial = 0; Trial < 2000; ++Trial)
	{
		const FQuat Q = RandomOrientation(Random);
		const FGainAngles D = RandomDirection(Random);
		const FGainAngles Rotated = DirectionOf(Turned(Q, UnitVector(D)));
		for (int Order = 0; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
		{
			const std::vector<double> Actual = Applied(MatrixOf(Q, Order), GainsOf(D, Order));
			const std::vector<float> Expected = GainsOf(Rotated, Order);
			for (int Channel = 0; Channel < SoundFieldRendering::NumChannelsOfOrder(Order); ++Channel)
			{
				ASSERT_NEAR(Actual[Channel], Expected[Channel], 1e-5) << "order " << Order << " channel " << Channel;
			}
			++Checked;
		}
	}
	EXPECT_EQ(Checked, 2000 * 6);
}

// A yaw of 90° adds 90° to every azimuth: in each degree the cosine term of index m becomes
// cos(m·90°)·cos term − sin(m·90°)·sine term, the sine term sin(m·90°)·cos term + cos(m·90°)·sine
// term, and the zonal term stays. Exactly 0, 1 or −1, to double rounding.
TEST(AmbisonicsRotationMatrix, AYawOf90DegreesMapsEachDegreeByTheClosedForm)
{
	const FAmbisonicsRotationMatrix R = MatrixOf(AboutAxis(0, 0, 1, 90.0));
	const int Cos90[4] = {1, 0, -1, 0}; // cos(m·90°) for m mod 4
	const int Sin90[4] = {0, 1, 0, -1};
	for (int L = 0; L <= SoundFieldRendering::MaxAmbisonicOrder; ++L)
	{
		const int Size = 2 * L + 1;
		for (int Row = -L; Row <= L; ++Row)
		{
			for (int Column = -L; Column <= L; ++Column)
			{
				const int M = std::abs(Row);
				double Expected = 0.0;
				if (Row == 0 || Column == 0)
				{
					Expected = Row == Column ? 1.0 : 0.0;
				}
				else if (std::abs(Column) == M)
				{
					const int C = Cos90[M % 4], S = Sin90[M % 4];
					// Cosine row (m > 0): C·cos − S·sin; sine row (m < 0): S·cos + C·sin.
					Expected = Row > 0 ? (Column > 0 ? C : -S) : (Column > 0 ? S : C);
				}
				EXPECT_NEAR(R.GetBlock(L)[(Row + L) * Size + Column + L], Expected, 1e-14)
					<< "degree " << L << " row " << Row << " column " << Column;
			}
		}
	}
}

namespace
{
	Vy::Math::TMatrix<double> FirstOrderMatrix(double X, double Y, double Z)
	{
		Vy::Math::TMatrix<double> Matrix;
		FSphericalHarmonicCalculator::GenerateFirstOrderRotationMatrixGivenDegrees(
			static_cast<float>(X), static_cast<float>(Y), static_cast<float>(Z), Matrix);
		return Matrix;
	}
}

// Yaw, pitch and roll each alone: the order-1 block is the module's first-order matrix of the
// quaternion's rotator angles, the one RotateFirstOrderAmbisonicsBed applies.
TEST(AmbisonicsRotationMatrix, FirstOrderBlockIsTheFirstOrderMatrixForYawPitchAndRollAlone)
{
	struct FCase
	{
		double X, Y, Z, Degrees;
	};
	const FCase Cases[] = {
		{0, 0, 1, 30}, {0, 0, 1, -135}, {0, 0, 1, 179}, // yaw
		{0, 1, 0, 20}, {0, 1, 0, -60}, {0, 1, 0, 85},   // pitch (a turn about y)
		{1, 0, 0, 45}, {1, 0, 0, -170}, {1, 0, 0, 90},  // roll
	};
	for (const FCase& Case : Cases)
	{
		const FQuat Q = AboutAxis(Case.X, Case.Y, Case.Z, Case.Degrees);
		const Vy::Math::TVector<double> Euler = Q.Euler();
		const Vy::Math::TMatrix<double> Expected = FirstOrderMatrix(Euler.X, Euler.Y, Euler.Z);
		const FAmbisonicsRotationMatrix R = MatrixOf(Q, 1);
		for (int Row = 0; Row < 4; ++Row)
		{
			for (int Column = 0; Column < 4; ++Column)
			{
				EXPECT_NEAR(R.Get(Row, Column), Expected.M[Row][Column], 1e-6)
					<< "axis " << Case.X << Case.Y << Case.Z << " by " << Case.Degrees;
			}
		}
	}
}

// Any orientation: the first-order matrix turns by the rotator angles in the opposite order,
// so the order-1 block is the transpose of its matrix for the negated angles.
TEST(AmbisonicsRotationMatrix, FirstOrderBlockIsTheTransposedFirstOrderMatrixOfTheNegatedAngles)
{
	std::mt19937 Random(7);
	for (int Trial = 0; Trial < 500; ++Trial)
	{
		const FQuat Q = RandomOrientation(Random);
		const Vy::Math::TVector<double> Euler = Q.Euler();
		const Vy::Math::TMatrix<double> Expected = FirstOrderMatrix(-Euler.X, -Euler.Y, -Euler.Z);
		const FAmbisonicsRotationMatrix R = MatrixOf(Q, 1);
		for (int Row = 0; Row < 4; ++Row)
		{
			for (int Column = 0; Column < 4; ++Column)
			{
				ASSERT_NEAR(R.Get(Row, Column), Expected.M[Column][Row], 1e-6) << "trial " << Trial;
			}
		}
	}
}

TEST(AmbisonicsRotationMatrix, LowerOrdersAreTheLeadingBlocksAndTheIdentityIsTheDefault)
{
	const FAmbisonicsRotationMatrix Identity;
	EXPECT_EQ(Identity.GetOrder(), 5);
	for (int Row = 0; Row < 36; ++Row)
	{
		for (int Column = 0; Column < 36; ++Column)
		{
			ASSERT_EQ(Identity.Get(Row, Column), Row == Column ? 1.0 : 0.0);
		}
	}
	std::mt19937 Random(5);
	const FQuat Q = RandomOrientation(Random);
	const FAmbisonicsRotationMatrix Full = MatrixOf(Q, SoundFieldRendering::MaxAmbisonicOrder);
	for (int Order = 0; Order < SoundFieldRendering::MaxAmbisonicOrder; ++Order)
	{
		const FAmbisonicsRotationMatrix Lower = MatrixOf(Q, Order);
		EXPECT_EQ(Lower.GetNumChannels(), SoundFieldRendering::NumChannelsOfOrder(Order));
		for (int Row = 0; Row < SoundFieldRendering::NumChannelsOfOrder(Order); ++Row)
		{
			for (int Column = 0; Column < SoundFieldRendering::NumChannelsOfOrder(Order); ++Column)
			{
				ASSERT_EQ(Lower.Get(Row, Column), Full.Get(Row, Column));
			}
		}
	}
}
