/*
 * Checks the weight that ComputeOrderWeights gives each spherical-harmonic degree. The max-rE
 * weights are held against Legendre polynomials at the closed form's argument, and their first
 * degree against a root found separately by bisection. The other weightings are compared with
 * fractions written out by hand.
 */
#include "OrderWeights.h"

#include "AmbisonicsFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
	TEST(OrderWeights, MaxReEqualsTheClosedFormOfZotterAndFrank)
	{
		for (int Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
		{
			const std::vector<double> Weights = ComputeOrderWeights(EOrderWeighting::MaxRe, Order);
			ASSERT_EQ(Weights.size(), static_cast<size_t>(Order + 1));
			// For order 1 the angle is 137.9 / 2.51 = 54.94°, so X is about 0.5744. P_0 is 1 and
			// P_1(X) is X itself, which is why the next test can read X back as the weight of
			// degree 1.
			const double X = std::cos(137.9 / (Order + 1.51) * std::numbers::pi / 180.0);
			for (int Degree = 0; Degree <= Order; ++Degree)
			{
				EXPECT_NEAR(Weights[Degree], std::legendre(Degree, X), 1e-6) << "order " << Order << " degree " << Degree;
			}
		}
	}

	// The closed form approximates the largest root of P_(N+1), where rE is largest.
	TEST(OrderWeights, MaxReFirstDegreeIsNearTheLargestRootOfTheNextLegendrePolynomial)
	{
		for (int Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
		{
			// Bisection on the last sign change of P_(N+1) in (0.5, 1).
			double Low = 0.5;
			double High = 1.0;
			for (int Step = 0; Step < 60; ++Step)
			{
				// Above its largest root the polynomial is positive, as it is 1 at 1, so a
				// positive value pulls High down. For order 1 the search ends at 1/√3 = 0.57735,
				// within 5e-3 of 0.5744.
				const double Middle = 0.5 * (Low + High);
				(std::legendre(Order + 1, Middle) > 0.0 ? High : Low) = Middle;
			}
			EXPECT_NEAR(ComputeOrderWeights(EOrderWeighting::MaxRe, Order)[1], Low, 5e-3) << "order " << Order;
		}
	}

	TEST(OrderWeights, InPhaseBasicAndModuleTakeTheirTextbookValues)
	{
		struct FCase
		{
			EOrderWeighting Weighting;
			int Order;
			std::vector<double> Expected;
		};
		// In-phase is N!(N+1)! / ((N+n+1)!(N−n)!): for order 2, degree 1, that is 12 / 24 = 0.5.
		// Module is 1 / (2n + 1).
		const FCase Cases[] = {
			{EOrderWeighting::InPhase, 1, {1.0, 1.0 / 3.0}},
			{EOrderWeighting::InPhase, 2, {1.0, 0.5, 0.1}},
			{EOrderWeighting::InPhase, 3, {1.0, 0.6, 0.2, 1.0 / 35.0}},
			{EOrderWeighting::Basic, 2, {1.0, 1.0, 1.0}},
			{EOrderWeighting::Module, 3, {1.0, 1.0 / 3.0, 0.2, 1.0 / 7.0}},
		};
		for (const FCase& Case : Cases)
		{
			const std::vector<double> Weights = ComputeOrderWeights(Case.Weighting, Case.Order);
			ASSERT_EQ(Weights.size(), Case.Expected.size()) << GetOrderWeightingName(Case.Weighting);
			for (size_t Degree = 0; Degree < Weights.size(); ++Degree)
			{
				EXPECT_NEAR(Weights[Degree], Case.Expected[Degree], 1e-15)
					<< GetOrderWeightingName(Case.Weighting) << " order " << Case.Order << " degree " << Degree;
			}
		}
	}
}
