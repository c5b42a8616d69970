// The roots of the reverse Bessel polynomials θ_1 … θ_5, computed at compile time: the poles and
// zeros of the near-field filters (AmbisonicsNearField.h) are these roots scaled by c/R and c/r.
// θ_l(x) = Σ_{k=0..l} (l+k)! / ((l−k)! k! 2^k) · x^(l−k), monic; its roots lie in the left half
// plane, one real root when l is odd and l/2 complex pairs otherwise.
#pragma once

#include "CoreTypes.h"

namespace SoundFieldRendering
{
	struct FRootOfBessel
	{
		double Re = 0.0;
		double Im = 0.0; // ≥ 0: a complex root stands for its pair
	};

	// Degree l's roots: the real one first (odd l), then one of each pair, by rising |Im|.
	struct FBesselRoots
	{
		int32 NumRoots = 0;
		FRootOfBessel Roots[3];
	};

	namespace BesselDetail
	{
		struct FComplex
		{
			double Re;
			double Im;
		};
		constexpr FComplex operator-(FComplex A, FComplex B) { return {A.Re - B.Re, A.Im - B.Im}; }
		constexpr FComplex operator*(FComplex A, FComplex B)
		{
			return {A.Re * B.Re - A.Im * B.Im, A.Re * B.Im + A.Im * B.Re};
		}
		constexpr FComplex operator/(FComplex A, FComplex B)
		{
			const double Norm = B.Re * B.Re + B.Im * B.Im;
			return {(A.Re * B.Re + A.Im * B.Im) / Norm, (A.Im * B.Re - A.Re * B.Im) / Norm};
		}

		constexpr double Factorial(int32 N)
		{
			double Result = 1.0;
			for (int32 I = 2; I <= N; ++I)
			{
				Result *= I;
			}
			return Result;
		}

		// θ_l's coefficient of x^(l−k).
		constexpr double Coefficient(int32 L, int32 K)
		{
			double Power = 1.0;
			for (int32 I = 0; I < K; ++I)
			{
				Power *= 2.0;
			}
			return Factorial(L + K) / (Factorial(L - K) * Factorial(K) * Power);
		}

		constexpr FComplex Evaluate(int32 L, FComplex X)
		{
			FComplex Value{1.0, 0.0};
			for (int32 K = 1; K <= L; ++K)
			{
				Value = Value * X;
				Value.Re += Coefficient(L, K);
			}
			return Value;
		}

		constexpr double Abs(double X) { return X < 0.0 ? -X : X; }

		// Weierstrass–Durand–Kerner iteration from the usual start (0.4 + 0.9j)^k, run well past
		// convergence (degree ≤ 5).
		constexpr FBesselRoots Solve(int32 L)
		{
			FComplex Z[5] = {};
			FComplex Start{1.0, 0.0};
			for (int32 I = 0; I < L; ++I)
			{
				Z[I] = Start;
				Start = Start * FComplex{0.4, 0.9};
			}
			for (int32 Iteration = 0; Iteration < 500; ++Iteration)
			{
				for (int32 I = 0; I < L; ++I)
				{
					FComplex Denominator{1.0, 0.0};
					for (int32 J = 0; J < L; ++J)
					{
						if (J != I)
						{
							Denominator = Denominator * (Z[I] - Z[J]);
						}
					}
					Z[I] = Z[I] - Evaluate(L, Z[I]) / Denominator;
				}
			}
			FBesselRoots Result;
			for (int32 I = 0; I < L; ++I)
			{
				if (Abs(Z[I].Im) < 1e-9)
				{
					Result.Roots[Result.NumRoots++] = {Z[I].Re, 0.0};
				}
			}
			// One of each pair, by rising |Im|.
			for (int32 Pass = 0; Pass < L; ++Pass)
			{
				int32 Best = -1;
				for (int32 I = 0; I < L; ++I)
				{
					const bool bUnused = Z[I].Im >= 1e-9
						&& (Result.NumRoots == 0 || Z[I].Im > Result.Roots[Result.NumRoots - 1].Im);
					if (bUnused && (Best < 0 || Z[I].Im < Z[Best].Im))
					{
						Best = I;
					}
				}
				if (Best >= 0)
				{
					Result.Roots[Result.NumRoots++] = {Z[Best].Re, Z[Best].Im};
				}
			}
			return Result;
		}
	}

	// Index l: degree l's roots; degree 0 has none.
	inline constexpr FBesselRoots BesselRootsOfDegree[6] = {FBesselRoots{}, BesselDetail::Solve(1),
		BesselDetail::Solve(2), BesselDetail::Solve(3), BesselDetail::Solve(4), BesselDetail::Solve(5)};
}
