/*
 * Gives one factor per degree, from 0 to the order, by which the design methods scale their
 * channels. Lowering the higher degrees trades sharpness for weaker side lobes.
 */
#include "OrderWeights.h"

#include <cmath>
#include <numbers>

namespace
{
	// Legendre polynomial P_n(x) by Bonnet's recursion.
	double Legendre(int Degree, double X)
	{
		double Previous = 1.0;
		double Current = X;
		if (Degree == 0)
		{
			return Previous;
		}
		// Each step needs the two polynomials before it: P_2(0.5) = (3 * 0.5 * 0.5 - 1) / 2 =
		// -0.125.
		for (int N = 2; N <= Degree; ++N)
		{
			const double Next = ((2.0 * N - 1.0) * X * Current - (N - 1.0) * Previous) / N;
			Previous = Current;
			Current = Next;
		}
		return Current;
	}

	double Factorial(int N)
	{
		double Product = 1.0;
		for (int K = 2; K <= N; ++K)
		{
			Product *= K;
		}
		return Product;
	}
}

const char* GetOrderWeightingName(EOrderWeighting Weighting)
{
	switch (Weighting)
	{
	case EOrderWeighting::Module: return "module";
	case EOrderWeighting::Basic: return "basic";
	case EOrderWeighting::MaxRe: return "max-re";
	case EOrderWeighting::InPhase: return "in-phase";
	}
	return "";
}

std::vector<double> ComputeOrderWeights(EOrderWeighting Weighting, int32 Order)
{
	std::vector<double> Weights;
	for (int32 Degree = 0; Degree <= Order; ++Degree)
	{
		switch (Weighting)
		{
		case EOrderWeighting::Module:
			// Cancels the factor 2n + 1 that the sampling formula puts on each degree.
			Weights.push_back(1.0 / (2.0 * Degree + 1.0));
			break;
		case EOrderWeighting::Basic:
			Weights.push_back(1.0);
			break;
		// At order 1 the angle is 137.9 / 2.51 = 54.9°, so the weights are 1 and 0.574.
		case EOrderWeighting::MaxRe:
			// Zotter and Frank, "Ambisonics" (Springer 2019), section 4.6: the closed-form
			// approximation of the largest root of P_(N+1).
			Weights.push_back(Legendre(Degree, std::cos(137.9 / (Order + 1.51) * std::numbers::pi / 180.0)));
			break;
		// At order 1 the weights are 2 / 2 = 1 and 2 / 6 = 1/3.
		case EOrderWeighting::InPhase:
			// Daniel, "Représentation de champs acoustiques" (thesis, 2001), section 3.3.
			Weights.push_back(Factorial(Order) * Factorial(Order + 1) / (Factorial(Order + Degree + 1) * Factorial(Order - Degree)));
			break;
		}
	}
	return Weights;
}
