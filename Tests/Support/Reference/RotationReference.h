// First-order rotation written the obvious way.
#pragma once

#include <array>
#include <cmath>
#include <vector>

namespace Reference
{
	using FMatrix4 = std::array<std::array<double, 4>, 4>;

	// The rotation matrix for three angles in radians: single-precision sines, cosines and
	// products (left to right), each element widened to double.
	inline FMatrix4 FoaMatrix(float Alpha, float Beta, float Gamma)
	{
		const float s1 = sinf(Alpha), c1 = cosf(Alpha);
		const float s2 = sinf(Beta), c2 = cosf(Beta);
		const float s3 = sinf(Gamma), c3 = cosf(Gamma);
		FMatrix4 M{};
		M[0] = {1.0, 0.0, 0.0, 0.0};
		M[1] = {0.0, c1 * c3 + s1 * s2 * s3, -s1 * c2, c1 * s3 - s1 * s2 * c3};
		M[2] = {0.0, s1 * c3 - c1 * s2 * s3, c1 * c2, c1 * s2 * c3 + s1 * s3};
		M[3] = {0.0, -c2 * s3, -s2, c2 * c3};
		return M;
	}

	inline FMatrix4 FoaMatrixFromDegrees(float X, float Y, float Z)
	{
		constexpr float K = 0.017453292f;
		return FoaMatrix(X * K, Y * K, Z * K);
	}

	// out_r = Σc M[r][c] · x_c in double, left to right, rounded once.
	inline std::array<float, 4> Apply(const FMatrix4& M, const float* X)
	{
		std::array<float, 4> Out{};
		for (int R = 0; R < 4; ++R)
		{
			double Sum = M[R][0] * double(X[0]);
			for (int C = 1; C < 4; ++C)
			{
				Sum = Sum + M[R][C] * double(X[C]);
			}
			Out[R] = static_cast<float>(Sum);
		}
		return Out;
	}

	// Frame f of the output is (Start + f·Δ) applied to frame f of the input, with the running
	// matrix formed by repeated addition of Δ = (End − Start) / float(NumFrames).
	inline std::vector<float> RotateBed(const std::vector<float>& Input, int NumFrames, const FMatrix4& End,
		const FMatrix4& Start)
	{
		std::vector<float> Output(static_cast<size_t>(NumFrames) * 4);
		const double N = static_cast<double>(static_cast<float>(NumFrames));
		FMatrix4 Delta{};
		for (int R = 0; R < 4; ++R)
		{
			for (int C = 0; C < 4; ++C)
			{
				Delta[R][C] = (End[R][C] - Start[R][C]) / N;
			}
		}
		FMatrix4 M = Start;
		for (int F = 0; F < NumFrames; ++F)
		{
			const auto Out = Apply(M, Input.data() + F * 4);
			for (int C = 0; C < 4; ++C)
			{
				Output[F * 4 + C] = Out[C];
			}
			for (int R = 0; R < 4; ++R)
			{
				for (int C = 0; C < 4; ++C)
				{
					M[R][C] = M[R][C] + Delta[R][C];
				}
			}
		}
		return Output;
	}
}
