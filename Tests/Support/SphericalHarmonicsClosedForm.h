// Independent closed form of the real SN3D spherical harmonics (ACN, no Condon–Shortley
// phase), evaluated in double from associated Legendre functions.
#pragma once

#include <cmath>
#include <vector>

namespace TestSupport
{
	inline double Factorial(int N)
	{
		double Result = 1.0;
		for (int I = 2; I <= N; ++I)
		{
			Result *= I;
		}
		return Result;
	}

	// P_l^m(x) without the Condon–Shortley phase, m ≥ 0.
	inline double AssociatedLegendre(int L, int M, double X)
	{
		double Pmm = 1.0;
		// The factored form keeps precision near X = ±1, where rounding X·X first would lose
		// digits of the small difference.
		const double Root = std::sqrt((1.0 - X) * (1.0 + X));
		for (int I = 1; I <= M; ++I)
		{
			Pmm *= (2.0 * I - 1.0) * Root;
		}
		if (L == M)
		{
			return Pmm;
		}
		double Pmm1 = X * (2.0 * M + 1.0) * Pmm;
		for (int Degree = M + 2; Degree <= L; ++Degree)
		{
			// Climbs in degree at fixed M from the two values before it: for M = 0 and Degree = 2
			// this is (3·X·X − 1) / 2.
			const double Next = ((2.0 * Degree - 1.0) * X * Pmm1 - (Degree + M - 1.0) * Pmm) / (Degree - M);
			Pmm = Pmm1;
			Pmm1 = Next;
		}
		return Pmm1;
	}

	inline std::vector<double> Sn3dGains(int Order, double Azimuth, double Elevation)
	{
		std::vector<double> Gains;
		for (int L = 0; L <= Order; ++L)
		{
			for (int M = -L; M <= L; ++M)
			{
				const int AbsM = M < 0 ? -M : M;
				// For L = AbsM = 2 this is √(2·0!/4!) ≈ 0.2887, which times the Legendre factor
				// 3·cos²(Elevation) gives a leading constant of 0.8660.
				const double Norm = std::sqrt((AbsM == 0 ? 1.0 : 2.0) * Factorial(L - AbsM) / Factorial(L + AbsM));
				const double Legendre = AssociatedLegendre(L, AbsM, std::sin(Elevation));
				// M = 0 must take the cosine branch, whose value is 1; the sine would zero the
				// channel.
				const double Trig = M < 0 ? std::sin(AbsM * Azimuth) : std::cos(AbsM * Azimuth);
				Gains.push_back(Norm * Legendre * Trig);
			}
		}
		return Gains;
	}
}
