// Rotation of ambisonic frames of orders 0 to 5 by block-diagonal matrices in single precision.
// Sample m of degree l: the product of column 0 of its block with the degree's first sample,
// then the products of columns 1 to 2l added in turn, each product and sum rounded to float
// (never fused). Channel 0 is copied. A degree's samples of a frame are all read before its
// results are stored, so Out may be In.

// Vectors for the 2l + 1 rows of a degree's column: one of 4, 8 or 16 lanes, or several of the
// level's widest.
template <int32 Degree>
constexpr int32 DegreeLanes = Degree == 1 ? 4 : Degree <= 3 ? (MaxLanes < 8 ? MaxLanes : 8) : MaxLanes;

// Frames taken a degree at a time, so that the degree's columns stay in registers.
constexpr int32 AmbisonicsRotationTileFrames = 64;

template <int32 Degree>
SFR_KERNEL_INLINE void RotateDegree(int32 NumFrames, int32 NumChannels, const float* Columns, const float* In, float* Out)
{
	constexpr int32 Size = 2 * Degree + 1;
	constexpr int32 Lanes = DegreeLanes<Degree>;
	constexpr int32 NumVectors = (Size + Lanes - 1) / Lanes;
	constexpr int32 LastRows = Size - (NumVectors - 1) * Lanes;
	constexpr int32 First = Degree * Degree;
	constexpr int32 Offset = Degree * (4 * Degree * Degree - 1) / 3;
	using V = TVec<Lanes>;
	V Column[Size][NumVectors];
#pragma GCC unroll 11
	for (int32 N = 0; N < Size; ++N)
	{
#pragma GCC unroll 3
		for (int32 Part = 0; Part < NumVectors; ++Part)
		{
			Column[N][Part] = LoadVector<V>(Columns + Offset + N * Size + Part * Lanes);
		}
	}
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		const float* X = In + static_cast<int64>(Frame) * NumChannels + First;
		V Sum[NumVectors];
#pragma GCC unroll 3
		for (int32 Part = 0; Part < NumVectors; ++Part)
		{
			Sum[Part] = Column[0][Part] * SplatFloat<Lanes>(X[0]);
		}
#pragma GCC unroll 11
		for (int32 N = 1; N < Size; ++N)
		{
			const V Sample = SplatFloat<Lanes>(X[N]);
#pragma GCC unroll 3
			for (int32 Part = 0; Part < NumVectors; ++Part)
			{
				Sum[Part] = Sum[Part] + Column[N][Part] * Sample;
			}
		}
		float* Y = Out + static_cast<int64>(Frame) * NumChannels + First;
#pragma GCC unroll 3
		for (int32 Part = 0; Part + 1 < NumVectors; ++Part)
		{
			StoreVector(Y + Part * Lanes, Sum[Part]);
		}
		StorePartial<LastRows>(Y + (NumVectors - 1) * Lanes, Sum[NumVectors - 1]);
	}
}

// NumFrames frames of (Order + 1)² samples (Order 0 to 5). Columns: degree l's block at
// Σ (2k + 1)² over k < l, column after column (column n: the 2l + 1 rows of input channel n of
// the degree), followed by at least 16 readable floats.
void AmbisonicsRotate(int32 NumFrames, int32 Order, const float* Columns, const float* In, float* Out)
{
	const int32 NumChannels = (Order + 1) * (Order + 1);
	for (int32 First = 0; First < NumFrames; First += AmbisonicsRotationTileFrames)
	{
		const int32 NumTileFrames =
			NumFrames - First < AmbisonicsRotationTileFrames ? NumFrames - First : AmbisonicsRotationTileFrames;
		const float* TileIn = In + static_cast<int64>(First) * NumChannels;
		float* TileOut = Out + static_cast<int64>(First) * NumChannels;
		for (int32 Frame = 0; Frame < NumTileFrames; ++Frame)
		{
			TileOut[static_cast<int64>(Frame) * NumChannels] = TileIn[static_cast<int64>(Frame) * NumChannels];
		}
		if (Order >= 1)
		{
			RotateDegree<1>(NumTileFrames, NumChannels, Columns, TileIn, TileOut);
		}
		if (Order >= 2)
		{
			RotateDegree<2>(NumTileFrames, NumChannels, Columns, TileIn, TileOut);
		}
		if (Order >= 3)
		{
			RotateDegree<3>(NumTileFrames, NumChannels, Columns, TileIn, TileOut);
		}
		if (Order >= 4)
		{
			RotateDegree<4>(NumTileFrames, NumChannels, Columns, TileIn, TileOut);
		}
		if (Order >= 5)
		{
			RotateDegree<5>(NumTileFrames, NumChannels, Columns, TileIn, TileOut);
		}
	}
}
