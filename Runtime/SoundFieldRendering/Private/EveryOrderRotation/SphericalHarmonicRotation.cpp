#include "EveryOrderRotation/SphericalHarmonicRotation.h"

#include "AmbisonicsRotation.h"

#include <cmath>

namespace SoundFieldRendering
{
	namespace
	{
		constexpr int32 MaxOrder = FAmbisonicsRotationMatrix::MaxOrder;

		// Element (m, n) of a degree-l block, m and n from −l to l.
		double At(const double* Block, int32 Degree, int32 M, int32 N)
		{
			return Block[(M + Degree) * (2 * Degree + 1) + N + Degree];
		}

		// The factors u, v and w of element (m, n) of degree l (Ivanic and Ruedenberg 1996,
		// Table 1, with the 1998 corrections), computed once, at the first build (when the
		// library loads: the rotation's static tables are built then).
		struct FRecursionFactors
		{
			double U, V, W;
		};

		struct FRecursionTable
		{
			FRecursionFactors Factors[FAmbisonicsRotationMatrix::MaxNumBlockElements];

			FRecursionTable()
			{
				for (int32 L = 2; L <= MaxOrder; ++L)
				{
					for (int32 M = -L; M <= L; ++M)
					{
						for (int32 N = -L; N <= L; ++N)
						{
							const double Denominator = std::abs(N) == L ? (2.0 * L) * (2.0 * L - 1.0) : double(L + N) * (L - N);
							const int32 AbsM = std::abs(M);
							const double Zonal = M == 0 ? 1.0 : 0.0;
							FRecursionFactors& F = Factors[FAmbisonicsRotationMatrix::BlockOffset(L) + (M + L) * (2 * L + 1) + N + L];
							F.U = std::sqrt(double(L + M) * (L - M) / Denominator);
							F.V = 0.5 * std::sqrt((1.0 + Zonal) * (L + AbsM - 1.0) * (L + AbsM) / Denominator) * (1.0 - 2.0 * Zonal);
							F.W = -0.5 * std::sqrt(double(L - AbsM - 1) * (L - AbsM) / Denominator) * (1.0 - Zonal);
						}
					}
				}
			}
		};

		const FRecursionTable& GetRecursionTable()
		{
			static const FRecursionTable Table;
			return Table;
		}

		// The recursion's P(i, a, b) for degree l from the order-1 block R1 and the degree l − 1
		// block Previous.
		double P(const double* R1, const double* Previous, int32 L, int32 I, int32 A, int32 B)
		{
			if (B == L)
			{
				return At(R1, 1, I, 1) * At(Previous, L - 1, A, L - 1) - At(R1, 1, I, -1) * At(Previous, L - 1, A, 1 - L);
			}
			if (B == -L)
			{
				return At(R1, 1, I, 1) * At(Previous, L - 1, A, 1 - L) + At(R1, 1, I, -1) * At(Previous, L - 1, A, L - 1);
			}
			return At(R1, 1, I, 0) * At(Previous, L - 1, A, B);
		}

		double TermV(const double* R1, const double* Previous, int32 L, int32 M, int32 N)
		{
			if (M == 0)
			{
				return P(R1, Previous, L, 1, 1, N) + P(R1, Previous, L, -1, -1, N);
			}
			if (M > 0)
			{
				const double Sideways = M == 1 ? 0.0 : P(R1, Previous, L, -1, 1 - M, N);
				return P(R1, Previous, L, 1, M - 1, N) * (M == 1 ? std::sqrt(2.0) : 1.0) - Sideways;
			}
			const double Sideways = M == -1 ? 0.0 : P(R1, Previous, L, 1, M + 1, N);
			return Sideways + P(R1, Previous, L, -1, -M - 1, N) * (M == -1 ? std::sqrt(2.0) : 1.0);
		}

		double TermW(const double* R1, const double* Previous, int32 L, int32 M, int32 N)
		{
			if (M > 0)
			{
				return P(R1, Previous, L, 1, M + 1, N) + P(R1, Previous, L, -1, -M - 1, N);
			}
			return P(R1, Previous, L, 1, M - 1, N) - P(R1, Previous, L, -1, 1 - M, N);
		}
	}

	FRotation3 RotationOfUnitQuaternion(double X, double Y, double Z, double W)
	{
		return FRotation3{{
			{1.0 - 2.0 * (Y * Y + Z * Z), 2.0 * (X * Y - W * Z), 2.0 * (X * Z + W * Y)},
			{2.0 * (X * Y + W * Z), 1.0 - 2.0 * (X * X + Z * Z), 2.0 * (Y * Z - W * X)},
			{2.0 * (X * Z - W * Y), 2.0 * (Y * Z + W * X), 1.0 - 2.0 * (X * X + Y * Y)},
		}};
	}

	void BuildRotationBlocks(const FRotation3& Rotation, int32 Order, double* OutBlocks)
	{
		OutBlocks[0] = 1.0;
		if (Order < 1)
		{
			return;
		}
		// Degree 1: channels m = −1, 0, 1 are y, z, x.
		constexpr int32 Axis[3] = {1, 2, 0};
		double* R1 = OutBlocks + FAmbisonicsRotationMatrix::BlockOffset(1);
		for (int32 Row = 0; Row < 3; ++Row)
		{
			for (int32 Column = 0; Column < 3; ++Column)
			{
				R1[Row * 3 + Column] = Rotation.Axes[Axis[Row]][Axis[Column]];
			}
		}
		for (int32 L = 2; L <= Order; ++L)
		{
			const double* Previous = OutBlocks + FAmbisonicsRotationMatrix::BlockOffset(L - 1);
			double* Block = OutBlocks + FAmbisonicsRotationMatrix::BlockOffset(L);
			const FRecursionFactors* Factors = GetRecursionTable().Factors + FAmbisonicsRotationMatrix::BlockOffset(L);
			for (int32 M = -L; M <= L; ++M)
			{
				for (int32 N = -L; N <= L; ++N)
				{
					const int32 Index = (M + L) * (2 * L + 1) + N + L;
					const FRecursionFactors& F = Factors[Index];
					// Terms whose factor is 0 are left out: they would read outside degree l − 1.
					double Element = F.V * TermV(R1, Previous, L, M, N);
					if (std::abs(M) < L)
					{
						Element += F.U * P(R1, Previous, L, 0, M, N);
					}
					if (M != 0 && std::abs(M) < L - 1)
					{
						Element += F.W * TermW(R1, Previous, L, M, N);
					}
					Block[Index] = Element;
				}
			}
		}
	}
}
