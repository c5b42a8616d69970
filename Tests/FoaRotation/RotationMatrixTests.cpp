/*
 * Tests the 4×4 first-order rotation matrix that FSphericalHarmonicCalculator writes from three
 * angles. FromDegrees is the shared way in: it prefills a matrix, has it generated and returns it.
 * Some tests demand exact equality, with the identity, a reference or the radians entry point;
 * others allow a small tolerance and check geometry, such as quarter turns and orthonormal rows.
 * Channel 0 stands apart from the rotation, while channels 1, 2 and 3 carry y, z and x.
 */
#include "SphericalHarmonicCalculator.h"

#include "Reference/RotationReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
	Vy::Math::TMatrix<double> Filled(double Value)
	{
		Vy::Math::TMatrix<double> Matrix;
		for (auto& Row : Matrix.M)
		{
			for (double& Element : Row)
			{
				Element = Value;
			}
		}
		return Matrix;
	}

	Vy::Math::TMatrix<double> FromDegrees(float X, float Y, float Z)
	{
		// No rotation element can be 42, so one the generator left unwritten fails the comparisons
		// instead of passing as a 0 or 1.
		Vy::Math::TMatrix<double> Matrix = Filled(42.0);
		FSphericalHarmonicCalculator::GenerateFirstOrderRotationMatrixGivenDegrees(X, Y, Z, Matrix);
		return Matrix;
	}

	// Rotated channels of the unit frame of channel In.
	double Element(const Vy::Math::TMatrix<double>& Matrix, int Out, int In)
	{
		return Matrix.M[Out][In];
	}
}

TEST(RotationMatrix, ZeroAnglesGiveTheIdentity)
{
	const auto Matrix = FromDegrees(0, 0, 0);
	for (int Row = 0; Row < 4; ++Row)
	{
		for (int Column = 0; Column < 4; ++Column)
		{
			EXPECT_EQ(Matrix.M[Row][Column], Row == Column ? 1.0 : 0.0);
		}
	}
}

TEST(RotationMatrix, ElementsAreTheSinglePrecisionExpressions)
{
	std::mt19937 Random(42);
	std::uniform_real_distribution<float> Angle(-400.0f, 400.0f);
	for (int Trial = 0; Trial < 500; ++Trial)
	{
		const float X = Angle(Random), Y = Angle(Random), Z = Angle(Random);
		const auto Actual = FromDegrees(X, Y, Z);
		const auto Expected = Reference::FoaMatrixFromDegrees(X, Y, Z);
		for (int Row = 0; Row < 4; ++Row)
		{
			for (int Column = 0; Column < 4; ++Column)
			{
				ASSERT_EQ(Actual.M[Row][Column], Expected[Row][Column]) << Row << "," << Column;
				// A double survives the trip through float unchanged only if it is exactly a float
				// value, so this fails when an element carries more than single precision.
				ASSERT_EQ(Actual.M[Row][Column], static_cast<double>(static_cast<float>(Actual.M[Row][Column])));
			}
		}
	}
}

TEST(RotationMatrix, DegreesEqualRadiansTimesSinglePrecisionK)
{
	std::mt19937 Random(7);
	std::uniform_real_distribution<float> Angle(-720.0f, 720.0f);
	for (int Trial = 0; Trial < 200; ++Trial)
	{
		const float X = Angle(Random), Y = Angle(Random), Z = Angle(Random);
		// The fill differs from the 42 in FromDegrees, so an element that both entry points left
		// unwritten would compare −1 with 42 and fail.
		Vy::Math::TMatrix<double> Radians = Filled(-1.0);
		FSphericalHarmonicCalculator::GenerateFirstOrderRotationMatrixGivenRadians(
			X * 0.017453292f, Y * 0.017453292f, Z * 0.017453292f, Radians);
		const auto Degrees = FromDegrees(X, Y, Z);
		for (int Row = 0; Row < 4; ++Row)
		{
			for (int Column = 0; Column < 4; ++Column)
			{
				ASSERT_EQ(Degrees.M[Row][Column], Radians.M[Row][Column]);
			}
		}
	}
}

TEST(RotationMatrix, QuarterTurnsAboutEachAxis)
{
	// (Out, In, value): rotated channel Out takes value × input channel In; the rest of the
	// 4×4 block is the identity or zero, to single-precision rounding.
	const struct { float X, Y, Z; int Moves[4][2]; double Signs[4]; } Cases[] = {
		{0, 0, 90, {{0, 0}, {1, 3}, {2, 2}, {3, 1}}, {1, 1, 1, -1}},
		{0, 90, 0, {{0, 0}, {1, 1}, {2, 3}, {3, 2}}, {1, 1, 1, -1}},
		{90, 0, 0, {{0, 0}, {1, 2}, {2, 1}, {3, 3}}, {1, -1, 1, 1}},
	};
	for (const auto& Case : Cases)
	{
		const auto Matrix = FromDegrees(Case.X, Case.Y, Case.Z);
		for (int Out = 0; Out < 4; ++Out)
		{
			for (int In = 0; In < 4; ++In)
			{
				// Moves[Out][1] is the one input that feeds Out; Moves[Out][0] just repeats Out.
				// For (0, 0, 90), Out 3 has the pair {3, 1} and sign −1, so M[3][1] must be −1 and
				// the rest of row 3 must be 0.
				const double Expected = Case.Moves[Out][1] == In ? Case.Signs[Out] : 0.0;
				// Single precision has no exact π/2, so a quarter turn's cosine is a tiny number
				// instead of 0, which the tolerance has to admit.
				EXPECT_NEAR(Element(Matrix, Out, In), Expected, 1e-7) << Case.X << "," << Case.Y << "," << Case.Z;
			}
		}
	}
	// A source straight ahead (x = channel 3) moves to azimuth π/2 (y = channel 1) under (0, 0, 90).
	const auto Yaw = FromDegrees(0, 0, 90);
	EXPECT_NEAR(Yaw.M[1][3], 1.0, 1e-7);
	EXPECT_NEAR(Yaw.M[3][3], 0.0, 1e-7);
}

TEST(RotationMatrix, BlockIsOrthonormalWithDeterminantOne)
{
	std::mt19937 Random(11);
	std::uniform_real_distribution<float> Angle(-180.0f, 180.0f);
	for (int Trial = 0; Trial < 300; ++Trial)
	{
		// C++ leaves the evaluation order of the arguments open, so which draw becomes which angle
		// may differ between compilers. The properties checked here hold for any three angles.
		const auto M = FromDegrees(Angle(Random), Angle(Random), Angle(Random));
		for (int A = 1; A < 4; ++A)
		{
			for (int B = 1; B < 4; ++B)
			{
				double Dot = 0.0;
				for (int K = 1; K < 4; ++K)
				{
					Dot += M.M[A][K] * M.M[B][K];
				}
				ASSERT_NEAR(Dot, A == B ? 1.0 : 0.0, 1e-6);
			}
		}
		// Orthonormal rows alone would admit a reflection too: swapping two rows keeps them
		// orthonormal but makes the determinant −1.
		const double Det = M.M[1][1] * (M.M[2][2] * M.M[3][3] - M.M[2][3] * M.M[3][2])
			- M.M[1][2] * (M.M[2][1] * M.M[3][3] - M.M[2][3] * M.M[3][1])
			+ M.M[1][3] * (M.M[2][1] * M.M[3][2] - M.M[2][2] * M.M[3][1]);
		ASSERT_NEAR(Det, 1.0, 1e-6);
		EXPECT_EQ(M.M[0][0], 1.0);
		for (int K = 1; K < 4; ++K)
		{
			EXPECT_EQ(M.M[0][K], 0.0);
			EXPECT_EQ(M.M[K][0], 0.0);
		}
	}
}

TEST(RotationMatrix, IsTheProductOfThreeElementaryTurns)
{
	// In x, y, z order (channels 3, 1, 2): Rx(first) · Ry(−second) · Rz(third).
	const double A = 0.3, B = -0.7, C = 1.1;
	const auto M = FromDegrees(float(A / 0.017453292f), float(B / 0.017453292f), float(C / 0.017453292f));
	auto Rx = [](double T) { return std::array<std::array<double, 3>, 3>{{{1, 0, 0}, {0, std::cos(T), -std::sin(T)}, {0, std::sin(T), std::cos(T)}}}; };
	auto Ry = [](double T) { return std::array<std::array<double, 3>, 3>{{{std::cos(T), 0, std::sin(T)}, {0, 1, 0}, {-std::sin(T), 0, std::cos(T)}}}; };
	auto Rz = [](double T) { return std::array<std::array<double, 3>, 3>{{{std::cos(T), -std::sin(T), 0}, {std::sin(T), std::cos(T), 0}, {0, 0, 1}}}; };
	auto Mul = [](const auto& P, const auto& Q)
	{
		std::array<std::array<double, 3>, 3> R{};
		for (int I = 0; I < 3; ++I)
			for (int J = 0; J < 3; ++J)
				for (int K = 0; K < 3; ++K)
					R[I][J] += P[I][K] * Q[K][J];
		return R;
	};
	const auto Product = Mul(Mul(Rx(A), Ry(-B)), Rz(C));
	// Product is indexed in x, y, z order and the matrix by channel. With I = 0 and J = 1,
	// Product[0][1] = −cos(0.7)·sin(1.1), about −0.682, is compared with M[3][1].
	const int Channel[3] = {3, 1, 2};
	for (int I = 0; I < 3; ++I)
	{
		for (int J = 0; J < 3; ++J)
		{
			EXPECT_NEAR(M.M[Channel[I]][Channel[J]], Product[I][J], 1e-6) << I << "," << J;
		}
	}
}
