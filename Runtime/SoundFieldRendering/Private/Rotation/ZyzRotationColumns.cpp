#include "Rotation/ZyzRotationColumns.h"

#include "AmbisonicsRotation.h"
#include "Kernels/KernelLevel.h"
#include "Kernels/KernelTable.h"
#include "Rotation/RotationColumns.h"
#include "Rotation/SphericalHarmonicRotation.h"

#include <cmath>

namespace SoundFieldRendering
{
	namespace
	{
		constexpr int32 MaxOrder = FAmbisonicsRotationMatrix::MaxOrder;
		// Blocks followed by the 16 floats the kernel may read past a left matrix's last column.
		constexpr int32 NumColumnFloats = FAmbisonicsRotationMatrix::MaxNumBlockElements + 16;

		// J: the half turn about (y + z)/√2, which maps x to −x and swaps y and z, in the loop's
		// layout, built when the library loads.
		struct FSwapTable
		{
			float Columns[NumColumnFloats] = {};

			FSwapTable()
			{
				const FRotation3 Swap{{{-1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, {0.0, 1.0, 0.0}}};
				double Blocks[FAmbisonicsRotationMatrix::MaxNumBlockElements];
				BuildRotationBlocks(Swap, MaxOrder, Blocks);
				ToRotationColumns(Blocks, MaxOrder, Columns);
			}
		};

		const FSwapTable SwapTable;

		// cos mθ and sin mθ for m = 0 … MaxOrder from cos θ and sin θ, by angle addition in double.
		struct FMultiples
		{
			float Cos[MaxOrder + 1];
			float Sin[MaxOrder + 1];

			FMultiples(double C1, double S1)
			{
				double C = 1.0, S = 0.0;
				for (int32 M = 0; M <= MaxOrder; ++M)
				{
					Cos[M] = static_cast<float>(C);
					Sin[M] = static_cast<float>(S);
					const double Next = C * C1 - S * S1;
					S = S * C1 + C * S1;
					C = Next;
				}
			}
		};

		// The unit vector (A, B) / |(A, B)| as (cos, sin), or (1, 0) where it has no direction.
		void Direction(double A, double B, double& OutCos, double& OutSin)
		{
			const double Length = std::sqrt(A * A + B * B);
			OutCos = Length > 0.0 ? A / Length : 1.0;
			OutSin = Length > 0.0 ? B / Length : 0.0;
		}

		// Out ← X(θ) · In: in every column, rows m and −m become cos·a_m − sin·a_−m and
		// sin·a_m + cos·a_−m. Row −m is row m of the column read backwards, so each column is
		// Cos ⊙ a + Sin ⊙ reversed a, with Cos and Sin the degree's factors of rows −l … l.
		void TurnRows(const FMultiples& X, int32 Order, const float* In, float* Out)
		{
			Out[0] = In[0];
			for (int32 L = 1; L <= Order; ++L)
			{
				const int32 Size = 2 * L + 1;
				float Cos[2 * MaxOrder + 1], Sin[2 * MaxOrder + 1];
				for (int32 M = -L; M <= L; ++M)
				{
					Cos[L + M] = X.Cos[M < 0 ? -M : M];
					Sin[L + M] = M > 0 ? -X.Sin[M] : X.Sin[-M];
				}
				const int32 Offset = FAmbisonicsRotationMatrix::BlockOffset(L);
				for (int32 Column = 0; Column < Size; ++Column)
				{
					const float* A = In + Offset + Column * Size;
					float* B = Out + Offset + Column * Size;
					for (int32 Row = 0; Row < Size; ++Row)
					{
						B[Row] = Cos[Row] * A[Row] + Sin[Row] * A[Size - 1 - Row];
					}
				}
			}
		}

		// Out ← A · X(θ): columns n and −n become cos·a_n + sin·a_−n and −sin·a_n + cos·a_−n.
		void TurnColumns(const FMultiples& X, int32 Order, const float* In, float* Out)
		{
			Out[0] = In[0];
			for (int32 L = 1; L <= Order; ++L)
			{
				const int32 Size = 2 * L + 1;
				const int32 Offset = FAmbisonicsRotationMatrix::BlockOffset(L);
				const float* A = In + Offset + L * Size; // column 0
				float* B = Out + Offset + L * Size;
				for (int32 Row = 0; Row < Size; ++Row)
				{
					B[Row] = A[Row];
				}
				for (int32 N = 1; N <= L; ++N)
				{
					for (int32 Row = 0; Row < Size; ++Row)
					{
						const float Plus = A[N * Size + Row], Minus = A[-N * Size + Row];
						B[N * Size + Row] = X.Cos[N] * Plus + X.Sin[N] * Minus;
						B[-N * Size + Row] = X.Cos[N] * Minus - X.Sin[N] * Plus;
					}
				}
			}
		}
	}

	void BuildZyzRotationColumns(const Vy::Math::TQuat<double>& Unit, int32 Order, float* OutColumns)
	{
		// Rz(α) · Ry(β) · Rz(γ) has the quaternion (W, Z) = cos(β/2)·(cos σ, sin σ) and
		// (Y, −X) = sin(β/2)·(cos δ, sin δ) with σ = (α + γ)/2, δ = (α − γ)/2. The cosines and sines
		// of α = σ + δ, γ = σ − δ and β follow without an angle: well conditioned also where β is
		// near 0 or π (where σ or δ has no direction, any one will do).
		double CosSigma, SinSigma, CosDelta, SinDelta;
		Direction(Unit.W, Unit.Z, CosSigma, SinSigma);
		Direction(Unit.Y, -Unit.X, CosDelta, SinDelta);
		const double CosHalfBeta = std::sqrt(Unit.Z * Unit.Z + Unit.W * Unit.W);
		const double SinHalfBeta = std::sqrt(Unit.X * Unit.X + Unit.Y * Unit.Y);
		const FMultiples Alpha(CosSigma * CosDelta - SinSigma * SinDelta, SinSigma * CosDelta + CosSigma * SinDelta);
		const FMultiples Beta(
			CosHalfBeta * CosHalfBeta - SinHalfBeta * SinHalfBeta, 2.0 * SinHalfBeta * CosHalfBeta);
		const FMultiples Gamma(CosSigma * CosDelta + SinSigma * SinDelta, SinSigma * CosDelta - CosSigma * SinDelta);
		float Turned[FAmbisonicsRotationMatrix::MaxNumBlockElements];
		float Right[FAmbisonicsRotationMatrix::MaxNumBlockElements];
		TurnColumns(Gamma, Order, SwapTable.Columns, Turned);
		TurnRows(Beta, Order, Turned, Right);
		GetKernels().AmbisonicsMultiply(Order, SwapTable.Columns, Right, Turned);
		TurnRows(Alpha, Order, Turned, OutColumns);
	}
}
