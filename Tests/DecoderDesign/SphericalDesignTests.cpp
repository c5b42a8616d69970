/*
 * Checks generated speaker layouts by averaging x^a y^b z^c over their directions and comparing
 * the result with the exact average over the sphere, for total powers up to the requested degree.
 * A layout that passes can stand in for the whole sphere when polynomials up to that degree are
 * averaged. Requests with too few points must come back empty.
 */
#include "DecoderDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
	double DoubleFactorial(int N)
	{
		// Starting at 1 makes 0 and −1 give 1, which SphereAverage needs for a zero exponent: x²
		// averages 1·1·1 / 3!! = 1/3.
		double Product = 1.0;
		for (int K = N; K > 1; K -= 2)
		{
			Product *= K;
		}
		return Product;
	}

	// Sphere average of x^a y^b z^c: 0 unless all even, else (a−1)!! (b−1)!! (c−1)!! / (a+b+c+1)!!.
	double SphereAverage(int A, int B, int C)
	{
		if (A % 2 != 0 || B % 2 != 0 || C % 2 != 0)
		{
			return 0.0;
		}
		return DoubleFactorial(A - 1) * DoubleFactorial(B - 1) * DoubleFactorial(C - 1) / DoubleFactorial(A + B + C + 1);
	}

	TEST(SphericalDesign, AveragesEveryMonomialUpToItsDegreeAsTheSphereDoes)
	{
		struct FCase
		{
			int NumPoints;
			int Degree;
		};
		for (const FCase Case : {FCase{8, 3}, FCase{32, 7}, FCase{84, 11}})
		{
			const std::vector<FDesignSpeaker> Layout = MakeSphericalDesignLayout(Case.NumPoints, Case.Degree);
			ASSERT_EQ(Layout.size(), static_cast<size_t>(Case.NumPoints));
			for (int A = 0; A <= Case.Degree; ++A)
			{
				for (int B = 0; A + B <= Case.Degree; ++B)
				{
					for (int C = 0; A + B + C <= Case.Degree; ++C)
					{
						double Sum = 0.0;
						for (const FDesignSpeaker& Speaker : Layout)
						{
							const double Azimuth = -Speaker.Azimuth * std::numbers::pi / 180.0;
							const double Elevation = Speaker.Elevation * std::numbers::pi / 180.0;
							Sum += std::pow(std::cos(Elevation) * std::cos(Azimuth), A)
								* std::pow(std::cos(Elevation) * std::sin(Azimuth), B) * std::pow(std::sin(Elevation), C);
						}
						EXPECT_NEAR(Sum / Case.NumPoints, SphereAverage(A, B, C), 1e-12)
							<< Case.NumPoints << " points, x^" << A << " y^" << B << " z^" << C;
					}
				}
			}
		}
	}

	TEST(SphericalDesign, TooFewPointsForTheDegreeGiveNone)
	{
		EXPECT_TRUE(MakeSphericalDesignLayout(12, 5).empty()); // 24 unknowns for 35 sums
		// One point has 2 angles for the 3 sums of degree 1, and a single unit vector cannot
		// average to zero.
		EXPECT_TRUE(MakeSphericalDesignLayout(1, 1).empty());
	}
}
