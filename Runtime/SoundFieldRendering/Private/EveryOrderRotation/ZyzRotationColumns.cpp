#include "EveryOrderRotation/ZyzRotationColumns.h"

#include "AmbisonicsFormat.h"
#include "AmbisonicsRotation.h"
#include "Kernels/KernelLevel.h"
#include "Kernels/KernelTable.h"
#include "EveryOrderRotation/RotationColumns.h"
#include "EveryOrderRotation/SphericalHarmonicRotation.h"

#include <algorithm>
#include <cmath>

namespace SoundFieldRendering
{
	namespace
	{
		constexpr int32 MaxOrder = FAmbisonicsRotationMatrix::MaxOrder;
		// Blocks followed by the 16 floats the kernel may read past a left matrix's last column.
		constexpr int32 NumColumnFloats = FAmbisonicsRotationMatrix::MaxNumBlockElements + 16;

		// J: the half turn about (y + z)/√2, which maps x to −x and swaps y and z, in the loop's
		// layout, and J with the rows of each block in reverse (row m where row −m was), built
		// when the library loads.
		struct FSwapTable
		{
			float Columns[NumColumnFloats] = {};
			float Reversed[NumColumnFloats] = {};

			FSwapTable()
			{
				const FRotation3 Swap{{{-1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, {0.0, 1.0, 0.0}}};
				double Blocks[FAmbisonicsRotationMatrix::MaxNumBlockElements];
				BuildRotationBlocks(Swap, MaxOrder, Blocks);
				ToRotationColumns(Blocks, MaxOrder, Columns);
				for (int32 L = 0; L <= MaxOrder; ++L)
				{
					const int32 Size = 2 * L + 1;
					const int32 Offset = FAmbisonicsRotationMatrix::BlockOffset(L);
					for (int32 Index = 0; Index < Size * Size; ++Index)
					{
						Reversed[Offset + Index] = Columns[Offset + Index - Index % Size + Size - 1 - Index % Size];
					}
				}
			}
		};

		const FSwapTable SwapTable;

		// cos mθ and sin mθ for m = 0 … Order from cos θ and sin θ, by angle addition in double;
		// and as factors of the rows of a row turn (AmbisonicsTurnRows): row m of degree l gets
		// cos |m|θ and, for m > 0, −sin mθ, for m < 0, sin |m|θ.
		struct FMultiples
		{
			float Cos[MaxOrder + 1];
			float Sin[MaxOrder + 1];
			// (Order + 1)² factors and the 16 floats the kernel may read past them.
			float RowCos[NumChannelsOfOrder(MaxOrder) + 16];
			float RowSin[NumChannelsOfOrder(MaxOrder) + 16];

			FMultiples(double C1, double S1, int32 Order)
			{
				double C = 1.0, S = 0.0;
				for (int32 M = 0; M <= Order; ++M)
				{
					Cos[M] = static_cast<float>(C);
					Sin[M] = static_cast<float>(S);
					const double Next = C * C1 - S * S1;
					S = S * C1 + C * S1;
					C = Next;
				}
				for (int32 L = 0; L <= Order; ++L)
				{
					for (int32 M = -L; M <= L; ++M)
					{
						RowCos[L * L + L + M] = Cos[M < 0 ? -M : M];
						RowSin[L * L + L + M] = M > 0 ? -Sin[M] : Sin[-M];
					}
				}
				const int32 NumRows = NumChannelsOfOrder(Order);
				std::fill(RowCos + NumRows, RowCos + NumRows + 16, 0.0f);
				std::fill(RowSin + NumRows, RowSin + NumRows + 16, 0.0f);
			}
		};

		// The unit vector (A, B) / |(A, B)| as (cos, sin), or (1, 0) where it has no direction.
		void Direction(double A, double B, double& OutCos, double& OutSin)
		{
			const double Length = std::sqrt(A * A + B * B);
			OutCos = Length > 0.0 ? A / Length : 1.0;
			OutSin = Length > 0.0 ? B / Length : 0.0;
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
		const FMultiples Alpha(CosSigma * CosDelta - SinSigma * SinDelta, SinSigma * CosDelta + CosSigma * SinDelta, Order);
		const FMultiples Beta(
			CosHalfBeta * CosHalfBeta - SinHalfBeta * SinHalfBeta, 2.0 * SinHalfBeta * CosHalfBeta, Order);
		const FMultiples Gamma(CosSigma * CosDelta + SinSigma * SinDelta, SinSigma * CosDelta - CosSigma * SinDelta, Order);
		// Every row turn X · A needs A with its rows in reverse beside it: J · X(γ) is turned from
		// both J and J reversed; J · B reversed is J reversed times B, a second product. The
		// kernels read whole vectors past the blocks: every array has room for them.
		const FKernelTable& Kernels = GetKernels();
		float Turned[NumColumnFloats], TurnedReversed[NumColumnFloats], Right[NumColumnFloats];
		const int32 NumUsed = FAmbisonicsRotationMatrix::BlockOffset(Order + 1);
		std::fill(Turned + NumUsed, Turned + NumUsed + 16, 0.0f);
		std::fill(TurnedReversed + NumUsed, TurnedReversed + NumUsed + 16, 0.0f);
		Kernels.AmbisonicsTurnColumns(Order, Gamma.Cos, Gamma.Sin, SwapTable.Columns, Turned);
		Kernels.AmbisonicsTurnColumns(Order, Gamma.Cos, Gamma.Sin, SwapTable.Reversed, TurnedReversed);
		Kernels.AmbisonicsTurnRows(Order, Beta.RowCos, Beta.RowSin, Turned, TurnedReversed, Right);
		Kernels.AmbisonicsMultiply(Order, SwapTable.Columns, Right, Turned);
		Kernels.AmbisonicsMultiply(Order, SwapTable.Reversed, Right, TurnedReversed);
		Kernels.AmbisonicsTurnRows(Order, Alpha.RowCos, Alpha.RowSin, Turned, TurnedReversed, OutColumns);
	}
}
