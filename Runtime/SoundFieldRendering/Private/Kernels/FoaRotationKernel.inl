// First-order rotation of 4-sample frames: out_r = ((M[r][0]·x0 + M[r][1]·x1) + M[r][2]·x2)
// + M[r][3]·x3 in double, each out_r rounded once to float. One vector holds the four rows of a
// matrix column (4 doubles, or two halves at the baseline), each frame's samples are widened
// once and broadcast. Out is In or does not overlap it: frames are read ahead of their results
// being stored, a tile at a time.

constexpr int32 RotationTileFrames = 16;

using FColumn = TDVec<4>;

// Column c of a row-major 4×4 matrix.
FColumn MatrixColumn(const double* Matrix, int32 Column)
{
	return FColumn{Matrix[Column], Matrix[4 + Column], Matrix[8 + Column], Matrix[12 + Column]};
}

// A product of a column with a sample is exact when every element holds a float (a matrix built
// from single-precision sines and cosines): then the sum may take it by a fused multiply-add.
bool HoldsFloatsOnly(const double* Matrix)
{
	for (int32 Index = 0; Index < 16; ++Index)
	{
		if (!(static_cast<double>(static_cast<float>(Matrix[Index])) == Matrix[Index]))
		{
			return false; // also a NaN, which is never equal to itself
		}
	}
	return true;
}

template <bool bExactProducts>
FColumn AddProduct(const FColumn& Sum, const FColumn& Column, const FColumn& Sample)
{
	if constexpr (bExactProducts)
	{
		return AddExactProduct<4>(Sum, Column, Sample);
	}
	else
	{
		return Sum + Column * Sample;
	}
}

// Frames rotated together, their sums interleaved: each sum is a chain of four dependent
// operations, and several chains in flight keep the multipliers busy.
constexpr int32 RotationFramesAtOnce = 4;

// NumFrames frames (at most RotationFramesAtOnce) from widened Samples, frame f by the matrix
// of columns Columns[f].
template <bool bExactProducts, int32 NumFrames>
SFR_KERNEL_INLINE void RotateFrames(const FColumn (*Columns)[4], const double* Samples, float* Out)
{
	TBlockSamples<4> X[NumFrames];
	FColumn Sum[NumFrames];
#pragma GCC unroll 4
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		X[Frame] = SplatBlock<4>(Samples + Frame * 4);
		Sum[Frame] = Columns[Frame][0] * X[Frame].X[0];
	}
#pragma GCC unroll 4
	for (int32 Channel = 1; Channel < 4; ++Channel)
	{
#pragma GCC unroll 4
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			Sum[Frame] = AddProduct<bExactProducts>(Sum[Frame], Columns[Frame][Channel], X[Frame].X[Channel]);
		}
	}
#pragma GCC unroll 4
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		StoreVector(Out + Frame * 4, ToFloat<4>(Sum[Frame]));
	}
}

// Widens up to RotationTileFrames frames into Samples[frame][4].
void StageRotationFrames(int32 NumFrames, const float* In, double* Samples)
{
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		StoreVector(Samples + Frame * 4, ToDouble<4>(LoadVector<TVec<4>>(In + Frame * 4)));
	}
	KeepInMemory(Samples);
}

template <bool bExactProducts>
void RotateBy(int32 NumFrames, const double* Matrix, const float* In, float* Out)
{
	constexpr int32 N = RotationFramesAtOnce;
	FColumn Columns[N][4];
	for (int32 Frame = 0; Frame < N; ++Frame)
	{
		for (int32 Column = 0; Column < 4; ++Column)
		{
			Columns[Frame][Column] = MatrixColumn(Matrix, Column);
		}
	}
	alignas(64) double Samples[RotationTileFrames * 4];
	for (int32 First = 0; First < NumFrames; First += RotationTileFrames)
	{
		const int32 NumTileFrames = NumFrames - First < RotationTileFrames ? NumFrames - First : RotationTileFrames;
		StageRotationFrames(NumTileFrames, In + static_cast<int64>(First) * 4, Samples);
		float* TileOut = Out + static_cast<int64>(First) * 4;
		int32 Frame = 0;
		for (; Frame + N <= NumTileFrames; Frame += N)
		{
			RotateFrames<bExactProducts, N>(Columns, Samples + Frame * 4, TileOut + Frame * 4);
		}
		for (; Frame < NumTileFrames; ++Frame)
		{
			RotateFrames<bExactProducts, 1>(Columns, Samples + Frame * 4,
				TileOut + Frame * 4);
		}
	}
}

// Sample Channel of both frames of a pair, each across its frame's half: an in-lane permute.
template <int32 Channel>
SFR_KERNEL_INLINE TDVec<8> SpreadPair(const TDVec<8>& Pair)
{
	return __builtin_shufflevector(Pair, Pair, Channel, Channel, Channel, Channel, 4 + Channel, 4 + Channel, 4 + Channel,
		4 + Channel);
}

constexpr int32 RotationPairsAtOnce = 4;

// For cores that run 512-bit operations whole: two frames to a vector of 8 doubles, one in each
// half, by the four columns doubled; each sample is spread across its frame's half by a permute
// of the widened pair (one operation on such cores) instead of being staged and broadcast from
// memory. The same products and sums per output sample as RotateBy. Frames past the last whole
// group of pairs go through RotateBy.
template <bool bExactProducts>
void RotatePairsBy(int32 NumFrames, const double* Matrix, const float* In, float* Out)
{
	using V = TDVec<8>;
	V Columns[4];
	for (int32 Column = 0; Column < 4; ++Column)
	{
		const double* M = Matrix + Column;
		Columns[Column] = V{M[0], M[4], M[8], M[12], M[0], M[4], M[8], M[12]};
	}
	const auto AddPairProduct = [](const V& Sum, const V& Column, const V& Sample)
	{
		if constexpr (bExactProducts)
		{
			return AddExactProduct<8>(Sum, Column, Sample);
		}
		else
		{
			return Sum + Column * Sample;
		}
	};
	constexpr int32 N = RotationPairsAtOnce;
	// The frames past the whole groups first, so that the call is no jump back over the loop.
	const int32 NumGrouped = NumFrames / (2 * N) * (2 * N);
	RotateBy<bExactProducts>(NumFrames - NumGrouped, Matrix, In + static_cast<int64>(NumGrouped) * 4,
		Out + static_cast<int64>(NumGrouped) * 4);
	for (int32 Frame = 0; Frame < NumGrouped; Frame += 2 * N)
	{
		V Pairs[N];
		V Sums[N];
#pragma GCC unroll 4
		for (int32 Pair = 0; Pair < N; ++Pair)
		{
			Pairs[Pair] = ToDouble<8>(LoadVector<TVec<8>>(In + static_cast<int64>(Frame + 2 * Pair) * 4));
		}
#pragma GCC unroll 4
		for (int32 Pair = 0; Pair < N; ++Pair)
		{
			Sums[Pair] = Columns[0] * SpreadPair<0>(Pairs[Pair]);
			Sums[Pair] = AddPairProduct(Sums[Pair], Columns[1], SpreadPair<1>(Pairs[Pair]));
			Sums[Pair] = AddPairProduct(Sums[Pair], Columns[2], SpreadPair<2>(Pairs[Pair]));
			Sums[Pair] = AddPairProduct(Sums[Pair], Columns[3], SpreadPair<3>(Pairs[Pair]));
		}
#pragma GCC unroll 4
		for (int32 Pair = 0; Pair < N; ++Pair)
		{
			StoreVector(Out + static_cast<int64>(Frame + 2 * Pair) * 4, ToFloat<8>(Sums[Pair]));
		}
	}
}

// Every frame by one matrix (16 doubles, row after row).
void FoaRotate(int32 NumFrames, const double* Matrix, const float* In, float* Out)
{
	const bool bExact = HoldsFloatsOnly(Matrix);
	if constexpr (bFullWidthCuts && MaxDoubleLanes == 8)
	{
		return bExact ? RotatePairsBy<true>(NumFrames, Matrix, In, Out) : RotatePairsBy<false>(NumFrames, Matrix, In, Out);
	}
	if (bExact)
	{
		RotateBy<true>(NumFrames, Matrix, In, Out);
	}
	else
	{
		RotateBy<false>(NumFrames, Matrix, In, Out);
	}
}

// Frame f by Start + f·Step, the running matrix formed by adding Step after each frame, in
// double: its elements hold no floats, so every product rounds and nothing is fused.
void FoaRotateGliding(int32 NumFrames, const double* Start, const double* Step, const float* In, float* Out)
{
	constexpr int32 N = RotationFramesAtOnce;
	FColumn Columns[N][4];
	FColumn Steps[4];
	for (int32 Column = 0; Column < 4; ++Column)
	{
		Columns[0][Column] = MatrixColumn(Start, Column);
		Steps[Column] = MatrixColumn(Step, Column);
	}
	alignas(64) double Samples[RotationTileFrames * 4];
	for (int32 First = 0; First < NumFrames; First += RotationTileFrames)
	{
		const int32 NumTileFrames = NumFrames - First < RotationTileFrames ? NumFrames - First : RotationTileFrames;
		StageRotationFrames(NumTileFrames, In + static_cast<int64>(First) * 4, Samples);
		float* TileOut = Out + static_cast<int64>(First) * 4;
		int32 Frame = 0;
		for (; Frame + N <= NumTileFrames; Frame += N)
		{
			// The matrices of the next frames, each one step on from the one before.
#pragma GCC unroll 4
			for (int32 Next = 1; Next < N; ++Next)
			{
#pragma GCC unroll 4
				for (int32 Column = 0; Column < 4; ++Column)
				{
					Columns[Next][Column] = Columns[Next - 1][Column] + Steps[Column];
				}
			}
			RotateFrames<false, N>(Columns, Samples + Frame * 4, TileOut + Frame * 4);
#pragma GCC unroll 4
			for (int32 Column = 0; Column < 4; ++Column)
			{
				Columns[0][Column] = Columns[N - 1][Column] + Steps[Column];
			}
		}
		for (; Frame < NumTileFrames; ++Frame)
		{
			RotateFrames<false, 1>(Columns, Samples + Frame * 4,
				TileOut + Frame * 4);
#pragma GCC unroll 4
			for (int32 Column = 0; Column < 4; ++Column)
			{
				Columns[0][Column] = Columns[0][Column] + Steps[Column];
			}
		}
	}
}
