// Rotation of ambisonic frames of orders 0 to 5 by block-diagonal matrices in single precision,
// and the product of two such matrices. Output row m of degree l: the product of column 0 of the
// degree's block with the degree's first input, then the products of columns 1 to 2l added in
// turn, each product and sum rounded to float (never fused). A degree's inputs of a frame are all
// read before its results are stored, so Out may be In.

// Vectors for the 2l + 1 rows of a degree's column: one of 4, 8 or 16 lanes, or several of the
// level's widest. Degree 2 takes two of 4 lanes where the level has no masked stores (AVX2): its
// fifth row then leaves as one float, where from 8 lanes it needs an extract of the upper half.
template <int32 Degree>
constexpr int32 DegreeLanes = Degree == 1 || (Degree == 2 && MaxLanes == 8) ? 4
	: Degree <= 3                                                   ? (MaxLanes < 8 ? MaxLanes : 8)
																	: MaxLanes;

// The first Count lanes of Value stored at Destination: masked where the level has 16-lane masks,
// otherwise as StorePartial stores them. Not under AVX's vmaskmovps: its stores are several times
// slower than the plain stores and lane extracts they replace on some processors (AMD's), enough
// to leave the AVX2 rotation behind the baseline one.
template <int32 Count, typename V>
SFR_KERNEL_INLINE void StoreRows(float* Destination, const V& Value)
{
#if defined(__AVX512F__) && !defined(__clang__)
	if constexpr (sizeof(V) == 64 && Count < 16)
	{
		__builtin_ia32_storeups512_mask(Destination, Value, static_cast<unsigned short>((1u << Count) - 1));
		return;
	}
#endif
	StorePartial<Count>(Destination, Value);
}

// NumVectors vectors of the degree's 2l + 1 values, Stride floats apart from In and Out, each
// multiplied by the degree's block (Block: column after column, whole vectors readable past the
// last). The block's columns stay in registers across the vectors.
template <int32 Degree>
SFR_KERNEL_INLINE void RotateDegree(int32 NumVectors, int64 Stride, const float* Block, const float* In, float* Out)
{
	constexpr int32 Size = 2 * Degree + 1;
	constexpr int32 Lanes = DegreeLanes<Degree>;
	constexpr int32 NumParts = (Size + Lanes - 1) / Lanes;
	constexpr int32 LastRows = Size - (NumParts - 1) * Lanes;
	using V = TVec<Lanes>;
	V Column[Size][NumParts];
#pragma GCC unroll 11
	for (int32 N = 0; N < Size; ++N)
	{
#pragma GCC unroll 3
		for (int32 Part = 0; Part < NumParts; ++Part)
		{
			Column[N][Part] = LoadVector<V>(Block + N * Size + Part * Lanes);
		}
	}
	for (int32 Vector = 0; Vector < NumVectors; ++Vector)
	{
		const float* X = In + Vector * Stride;
		V Sum[NumParts];
#pragma GCC unroll 3
		for (int32 Part = 0; Part < NumParts; ++Part)
		{
			Sum[Part] = Column[0][Part] * SplatFloat<Lanes>(X[0]);
		}
#pragma GCC unroll 11
		for (int32 N = 1; N < Size; ++N)
		{
			const V Sample = SplatFloat<Lanes>(X[N]);
#pragma GCC unroll 3
			for (int32 Part = 0; Part < NumParts; ++Part)
			{
				Sum[Part] = Sum[Part] + Column[N][Part] * Sample;
			}
		}
		float* Y = Out + Vector * Stride;
#pragma GCC unroll 3
		for (int32 Part = 0; Part + 1 < NumParts; ++Part)
		{
			StoreVector(Y + Part * Lanes, Sum[Part]);
		}
		StoreRows<LastRows>(Y + (NumParts - 1) * Lanes, Sum[NumParts - 1]);
	}
}

// As RotateDegree, vector v by the block Start + Fractions[v] · Delta, each element's product
// and sum rounded (never fused): the matrix of every frame its own. Start's and Delta's columns
// stay in registers across the vectors.
template <int32 Degree>
SFR_KERNEL_INLINE void GlideDegree(int32 NumVectors, int64 Stride, const float* Start, const float* Delta,
	const float* Fractions, const float* In, float* Out)
{
	constexpr int32 Size = 2 * Degree + 1;
	constexpr int32 Lanes = DegreeLanes<Degree>;
	constexpr int32 NumParts = (Size + Lanes - 1) / Lanes;
	constexpr int32 LastRows = Size - (NumParts - 1) * Lanes;
	using V = TVec<Lanes>;
	V From[Size][NumParts], Step[Size][NumParts];
#pragma GCC unroll 11
	for (int32 N = 0; N < Size; ++N)
	{
#pragma GCC unroll 3
		for (int32 Part = 0; Part < NumParts; ++Part)
		{
			From[N][Part] = LoadVector<V>(Start + N * Size + Part * Lanes);
			Step[N][Part] = LoadVector<V>(Delta + N * Size + Part * Lanes);
		}
	}
	for (int32 Vector = 0; Vector < NumVectors; ++Vector)
	{
		const float* X = In + Vector * Stride;
		const V Fraction = SplatFloat<Lanes>(Fractions[Vector]);
		V Sum[NumParts];
#pragma GCC unroll 3
		for (int32 Part = 0; Part < NumParts; ++Part)
		{
			Sum[Part] = (From[0][Part] + Fraction * Step[0][Part]) * SplatFloat<Lanes>(X[0]);
		}
#pragma GCC unroll 11
		for (int32 N = 1; N < Size; ++N)
		{
			const V Sample = SplatFloat<Lanes>(X[N]);
#pragma GCC unroll 3
			for (int32 Part = 0; Part < NumParts; ++Part)
			{
				Sum[Part] = Sum[Part] + (From[N][Part] + Fraction * Step[N][Part]) * Sample;
			}
		}
		float* Y = Out + Vector * Stride;
#pragma GCC unroll 3
		for (int32 Part = 0; Part + 1 < NumParts; ++Part)
		{
			StoreVector(Y + Part * Lanes, Sum[Part]);
		}
		StoreRows<LastRows>(Y + (NumParts - 1) * Lanes, Sum[NumParts - 1]);
	}
}

// Degree l's block among the blocks: Σ (2k + 1)² over k < l.
constexpr int32 BlockOffsetOf(int32 Degree)
{
	return Degree * (4 * Degree * Degree - 1) / 3;
}

template <int32 Value>
struct TDegree
{
	static constexpr int32 value = Value;
};

// Every degree from 1 to Order, as a TDegree.
template <typename FDegreeCall>
SFR_KERNEL_INLINE void ForEachDegree(int32 Order, FDegreeCall&& Call)
{
	if (Order >= 1)
	{
		Call(TDegree<1>{});
	}
	if (Order >= 2)
	{
		Call(TDegree<2>{});
	}
	if (Order >= 3)
	{
		Call(TDegree<3>{});
	}
	if (Order >= 4)
	{
		Call(TDegree<4>{});
	}
	if (Order >= 5)
	{
		Call(TDegree<5>{});
	}
}

// Frames taken a degree at a time within a tile, so that each degree's columns are loaded once
// per tile.
constexpr int32 AmbisonicsRotationTileFrames = 64;

// NumFrames frames of (Order + 1)² samples (Order 0 to 5); channel 0 is copied. Columns: every
// degree's block (BlockOffsetOf), column after column, followed by at least 16 readable floats.
void AmbisonicsRotate(int32 NumFrames, int32 Order, const float* Columns, const float* In, float* Out)
{
	// NumChannelsOfOrder spelt out: the kernel sources include no header of inline functions.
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
		ForEachDegree(Order,
			[&](auto Degree)
			{
				constexpr int32 L = decltype(Degree)::value;
				RotateDegree<L>(NumTileFrames, NumChannels, Columns + BlockOffsetOf(L), TileIn + L * L, TileOut + L * L);
			});
	}
}

// As AmbisonicsRotate, frame f rotated by the columns Start + Fractions[f] · Delta (element by
// element, product and sum rounded, never fused): a matrix interpolated frame by frame. Start and
// Delta are followed by at least 16 readable floats.
void AmbisonicsRotateGliding(int32 NumFrames, int32 Order, const float* Start, const float* Delta,
	const float* Fractions, const float* In, float* Out)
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
		ForEachDegree(Order,
			[&](auto Degree)
			{
				constexpr int32 L = decltype(Degree)::value;
				GlideDegree<L>(NumTileFrames, NumChannels, Start + BlockOffsetOf(L), Delta + BlockOffsetOf(L),
					Fractions + First, TileIn + L * L, TileOut + L * L);
			});
	}
}

// The block product Out = Left · Right of degrees 0 to Order, all three column after column
// (Left followed by at least 16 readable floats): column j of Out's degree-l block is Left's
// block applied to column j of Right's, as AmbisonicsRotate applies it to a frame; degree 0 is
// Left · Right in single precision. Out must not overlap Left or Right.
void AmbisonicsMultiply(int32 Order, const float* Left, const float* Right, float* Out)
{
	Out[0] = Left[0] * Right[0];
	ForEachDegree(Order,
		[&](auto Degree)
		{
			constexpr int32 L = decltype(Degree)::value;
			constexpr int32 Offset = BlockOffsetOf(L);
			RotateDegree<L>(2 * L + 1, 2 * L + 1, Left + Offset, Right + Offset, Out + Offset);
		});
}

// Out ← X · In, rows m and −m of every column of every degree's block mixed: row r of a column
// becomes Cos[r]·a_r + Sin[r]·b_r, b the column of InReversed (In with each column's rows in
// reverse, so b_r is a_−m where a_r is a_m). Cos and Sin hold a factor per row, a frame of
// (Order + 1)² floats (row m of degree l at l·l + l + m). Degree 0 is copied. In, InReversed,
// Cos and Sin are followed by at least 16 readable floats; Out overlaps none of them.
void AmbisonicsTurnRows(int32 Order, const float* Cos, const float* Sin, const float* In, const float* InReversed,
	float* Out)
{
	Out[0] = In[0];
	ForEachDegree(Order,
		[&](auto Degree)
		{
			constexpr int32 L = decltype(Degree)::value;
			constexpr int32 Size = 2 * L + 1;
			constexpr int32 Lanes = DegreeLanes<L>;
			constexpr int32 NumParts = (Size + Lanes - 1) / Lanes;
			constexpr int32 LastRows = Size - (NumParts - 1) * Lanes;
			constexpr int32 Offset = BlockOffsetOf(L);
			using V = TVec<Lanes>;
			V C[NumParts], S[NumParts];
#pragma GCC unroll 3
			for (int32 Part = 0; Part < NumParts; ++Part)
			{
				C[Part] = LoadVector<V>(Cos + L * L + Part * Lanes);
				S[Part] = LoadVector<V>(Sin + L * L + Part * Lanes);
			}
#pragma GCC unroll 11
			for (int32 Column = 0; Column < Size; ++Column)
			{
				const int32 First = Offset + Column * Size;
#pragma GCC unroll 3
				for (int32 Part = 0; Part < NumParts; ++Part)
				{
					const V Turned = C[Part] * LoadVector<V>(In + First + Part * Lanes)
						+ S[Part] * LoadVector<V>(InReversed + First + Part * Lanes);
					if (Part + 1 < NumParts)
					{
						StoreVector(Out + First + Part * Lanes, Turned);
					}
					else
					{
						StoreRows<LastRows>(Out + First + Part * Lanes, Turned);
					}
				}
			}
		});
}

// Out ← In · X, columns n and −n of every degree's block mixed: column n becomes
// Cos[n]·a_n + Sin[n]·a_−n and column −n becomes Cos[n]·a_−n − Sin[n]·a_n (Cos and Sin indexed
// by n = 1 … Order); column 0 and degree 0 are copied. In is followed by at least 16 readable
// floats; Out does not overlap it.
void AmbisonicsTurnColumns(int32 Order, const float* Cos, const float* Sin, const float* In, float* Out)
{
	Out[0] = In[0];
	ForEachDegree(Order,
		[&](auto Degree)
		{
			constexpr int32 L = decltype(Degree)::value;
			constexpr int32 Size = 2 * L + 1;
			constexpr int32 Lanes = DegreeLanes<L>;
			constexpr int32 NumParts = (Size + Lanes - 1) / Lanes;
			constexpr int32 LastRows = Size - (NumParts - 1) * Lanes;
			constexpr int32 Middle = BlockOffsetOf(L) + L * Size; // column 0
			using V = TVec<Lanes>;
			const auto Store = [](float* Destination, int32 Part, const V& Value)
			{
				if (Part + 1 < NumParts)
				{
					StoreVector(Destination + Part * Lanes, Value);
				}
				else
				{
					StoreRows<LastRows>(Destination + Part * Lanes, Value);
				}
			};
#pragma GCC unroll 3
			for (int32 Part = 0; Part < NumParts; ++Part)
			{
				Store(Out + Middle, Part, LoadVector<V>(In + Middle + Part * Lanes));
			}
#pragma GCC unroll 5
			for (int32 N = 1; N <= L; ++N)
			{
				const V C = SplatFloat<Lanes>(Cos[N]);
				const V S = SplatFloat<Lanes>(Sin[N]);
#pragma GCC unroll 3
				for (int32 Part = 0; Part < NumParts; ++Part)
				{
					const V Plus = LoadVector<V>(In + Middle + N * Size + Part * Lanes);
					const V Minus = LoadVector<V>(In + Middle - N * Size + Part * Lanes);
					Store(Out + Middle + N * Size, Part, C * Plus + S * Minus);
					Store(Out + Middle - N * Size, Part, C * Minus - S * Plus);
				}
			}
		});
}
