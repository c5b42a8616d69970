// Rotation of ambisonic frames by block matrices of floats, written the obvious way.
#pragma once

#include <algorithm>
#include <vector>

#include "AmbisonicsFormat.h"

namespace Reference
{
	// Offset of degree l's block: Σ (2k + 1)² over k < l.
	inline int RotationBlockOffset(int Degree)
	{
		return Degree * (4 * Degree * Degree - 1) / 3;
	}

	// NumFrames frames of (Order + 1)² samples; Columns holds each degree's block column after
	// column (element (m, n) at offset + n · (2l + 1) + m). Sample m of degree l is
	// Σn column n's element m times sample n of the degree, summed from n = 0 up in single
	// precision, every product and sum rounded; channel 0 is copied.
	inline std::vector<float> AmbisonicsRotated(const std::vector<float>& Frames, int NumFrames, int Order,
		const float* Columns)
	{
		const int NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		std::vector<float> Out(Frames);
		for (int Frame = 0; Frame < NumFrames; ++Frame)
		{
			const float* X = Frames.data() + Frame * NumChannels;
			float* Y = Out.data() + Frame * NumChannels;
			Y[0] = X[0];
			for (int L = 1; L <= Order; ++L)
			{
				const int Size = 2 * L + 1;
				const float* Block = Columns + RotationBlockOffset(L);
				for (int M = 0; M < Size; ++M)
				{
					float Sum = Block[M] * X[L * L];
					for (int N = 1; N < Size; ++N)
					{
						Sum = Sum + Block[N * Size + M] * X[L * L + N];
					}
					Y[L * L + M] = Sum;
				}
			}
		}
		return Out;
	}

	// As AmbisonicsRotated, frame f by its own columns Start + Fractions[f] · Delta, each
	// element's product and sum rounded.
	inline std::vector<float> AmbisonicsGlided(const std::vector<float>& Frames, int NumFrames, int Order,
		const float* Start, const float* Delta, const float* Fractions)
	{
		const int NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		const int NumElements = RotationBlockOffset(Order + 1);
		std::vector<float> Out(Frames);
		std::vector<float> Columns(NumElements);
		for (int Frame = 0; Frame < NumFrames; ++Frame)
		{
			for (int Element = 0; Element < NumElements; ++Element)
			{
				const float Step = Fractions[Frame] * Delta[Element];
				Columns[Element] = Start[Element] + Step;
			}
			const std::vector<float> One(Frames.begin() + Frame * NumChannels, Frames.begin() + (Frame + 1) * NumChannels);
			const std::vector<float> Rotated = AmbisonicsRotated(One, 1, Order, Columns.data());
			std::copy(Rotated.begin(), Rotated.end(), Out.begin() + Frame * NumChannels);
		}
		return Out;
	}

	// Row turn of every degree's block (columns of 2l + 1 rows): row r of each column becomes
	// Cos[l·l + r]·a_r + Sin[l·l + r]·b_r, b the same column of InReversed; degree 0 copied.
	inline std::vector<float> TurnedRows(int Order, const float* Cos, const float* Sin, const float* In,
		const float* InReversed)
	{
		std::vector<float> Out(RotationBlockOffset(Order + 1));
		Out[0] = In[0];
		for (int L = 1; L <= Order; ++L)
		{
			const int Size = 2 * L + 1;
			for (int Column = 0; Column < Size; ++Column)
			{
				for (int Row = 0; Row < Size; ++Row)
				{
					const int Index = RotationBlockOffset(L) + Column * Size + Row;
					Out[Index] = Cos[L * L + Row] * In[Index] + Sin[L * L + Row] * InReversed[Index];
				}
			}
		}
		return Out;
	}

	// Column turn of every degree's block: columns n and −n (n = 1 … l, around the middle column)
	// become Cos[n]·a_n + Sin[n]·a_−n and Cos[n]·a_−n − Sin[n]·a_n; the middle column and degree 0
	// copied.
	inline std::vector<float> TurnedColumns(int Order, const float* Cos, const float* Sin, const float* In)
	{
		std::vector<float> Out(RotationBlockOffset(Order + 1));
		Out[0] = In[0];
		for (int L = 1; L <= Order; ++L)
		{
			const int Size = 2 * L + 1;
			const int Middle = RotationBlockOffset(L) + L * Size;
			for (int Row = 0; Row < Size; ++Row)
			{
				Out[Middle + Row] = In[Middle + Row];
				for (int N = 1; N <= L; ++N)
				{
					const float Plus = In[Middle + N * Size + Row], Minus = In[Middle - N * Size + Row];
					Out[Middle + N * Size + Row] = Cos[N] * Plus + Sin[N] * Minus;
					Out[Middle - N * Size + Row] = Cos[N] * Minus - Sin[N] * Plus;
				}
			}
		}
		return Out;
	}
}
