#include "RealHarmonics.h"

#include <cmath>

namespace DecoderDesign
{
	void EvaluateSn3dHarmonics(int Order, const Eigen::Vector3d& Direction, double* Out)
	{
		// P_n^m(z) = (1 − z²)^(m/2) · Q_n^m(z) with Q a polynomial, and
		// (1 − z²)^(m/2) · (cos(m·az), sin(m·az)) = (Re, Im) of (x + i·y)^m, so every channel is
		// a polynomial in x, y, z: exact at the poles, no angle ever formed.
		const double X = Direction.x();
		const double Y = Direction.y();
		const double Z = Direction.z();
		double CosPart = 1.0; // Re (x + i·y)^m
		double SinPart = 0.0; // Im (x + i·y)^m
		double DiagonalQ = 1.0; // Q_m^m = (2m − 1)!!
		for (int M = 0; M <= Order; ++M)
		{
			if (M > 0)
			{
				const double NextCos = CosPart * X - SinPart * Y;
				SinPart = CosPart * Y + SinPart * X;
				CosPart = NextCos;
				DiagonalQ *= 2.0 * M - 1.0;
			}
			double PreviousQ = 0.0;
			double Q = DiagonalQ;
			// Factorial ratio (n − m)! / (n + m)!, kept as it moves with n.
			double FactorialRatio = 1.0;
			for (int K = 1; K <= 2 * M; ++K)
			{
				FactorialRatio /= K;
			}
			for (int N = M; N <= Order; ++N)
			{
				if (N > M)
				{
					// (n − m) Q_n^m = (2n − 1) z Q_{n−1}^m − (n + m − 1) Q_{n−2}^m
					const double NextQ = ((2.0 * N - 1.0) * Z * Q - (N + M - 1.0) * PreviousQ) / (N - M);
					PreviousQ = Q;
					Q = NextQ;
					FactorialRatio *= static_cast<double>(N - M) / static_cast<double>(N + M);
				}
				const double Norm = std::sqrt((M == 0 ? 1.0 : 2.0) * FactorialRatio);
				const int Centre = N * N + N;
				Out[Centre + M] = Norm * Q * CosPart;
				if (M > 0)
				{
					Out[Centre - M] = Norm * Q * SinPart;
				}
			}
		}
	}

	double Sn3dToN3dFactor(int Degree)
	{
		return std::sqrt(2.0 * Degree + 1.0);
	}
}
