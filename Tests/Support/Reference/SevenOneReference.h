// Decoding a first-order field to the 8-channel intermediate, written the obvious way.
#pragma once

#include "Math/Quat.h"

#include <vector>

namespace Reference
{
	// Q = B ⊗ A, the Hamilton product with B on the left.
	inline Vy::Math::TQuat<double> Multiply(const Vy::Math::TQuat<double>& B, const Vy::Math::TQuat<double>& A)
	{
		return {B.W * A.X + B.X * A.W + B.Y * A.Z - B.Z * A.Y, B.W * A.Y - B.X * A.Z + B.Y * A.W + B.Z * A.X,
			B.W * A.Z + B.X * A.Y - B.Y * A.X + B.Z * A.W, B.W * A.W - B.X * A.X - B.Y * A.Y - B.Z * A.Z};
	}

	// Σc gains[4r + c] · input[Stride·f + c] for c = 0..3, in double left to right.
	inline double Dot4(const float* G, const float* X)
	{
		double Sum = double(G[0]) * double(X[0]);
		Sum = Sum + double(G[1]) * double(X[1]);
		Sum = Sum + double(G[2]) * double(X[2]);
		Sum = Sum + double(G[3]) * double(X[3]);
		return Sum;
	}

	// The steady decode: overwrites 8 samples per frame.
	inline std::vector<float> SteadySevenOne(const std::vector<float>& Input, int Stride, int NumFrames,
		const std::vector<float>& Gains)
	{
		std::vector<float> Out(static_cast<size_t>(NumFrames) * 8);
		for (int I = 0; I < NumFrames * 8; ++I)
		{
			const int F = I / 8, R = I % 8;
			Out[I] = static_cast<float>(Dot4(&Gains[4 * R], &Input[Stride * F]));
		}
		return Out;
	}

	// The gliding decode: rows 0 to 7 of Gains step by Deltas after each use; Gains ends the
	// block NumFrames steps on.
	inline std::vector<float> GlidingSevenOne(const std::vector<float>& Input, int Stride, int NumFrames,
		std::vector<float>& Gains, const std::vector<float>& Deltas)
	{
		std::vector<float> Out(static_cast<size_t>(NumFrames) * 8);
		for (int I = 0; I < NumFrames * 8; ++I)
		{
			const int F = I / 8, R = I % 8;
			Out[I] = static_cast<float>(Dot4(&Gains[4 * R], &Input[Stride * F]));
			for (int C = 0; C < 4; ++C)
			{
				Gains[4 * R + C] = static_cast<float>(double(Gains[4 * R + C]) + double(Deltas[4 * R + C]));
			}
		}
		return Out;
	}

	// The static loops: adds into Out, groups of four in double (rounded after each group),
	// and for bLastChannelSingle the last of n channels in single precision.
	inline void AddToSevenOne(int NumFrames, const float* Input, int N, const float* Gains, float* Out,
		bool bLastChannelSingle)
	{
		const int NumGroupChannels = bLastChannelSingle ? N - 1 : N;
		for (int I = 0; I < NumFrames * 8; ++I)
		{
			const int F = I / 8, R = I % 8;
			for (int B = 0; B + 4 <= NumGroupChannels; B += 4)
			{
				Out[I] = static_cast<float>(double(Out[I]) + Dot4(&Gains[N * R + B], &Input[N * F + B]));
			}
			if (bLastChannelSingle)
			{
				Out[I] = Out[I] + Gains[N * R + N - 1] * Input[N * F + N - 1];
			}
		}
	}
}
