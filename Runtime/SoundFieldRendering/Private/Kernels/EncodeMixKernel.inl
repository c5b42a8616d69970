// The encoder's mix: Result[f·NumColumns + j] = Σk Left[f·InnerCount + k] · Right[k·NumColumns + j].
// Vectorised across the ambisonic channels j of a frame, several frames at a time so that each
// gain vector loaded serves all of them. Every output still starts at 0 and adds its products
// in ascending k, one rounding per multiply and per add and nothing fused, so every level gives
// the bits of the plain loop.

// Vector width for rows of NumAmbi channels: the widest the level has that fits in a row.
constexpr int32 EncodeLanes(int32 NumAmbi)
{
	return NumAmbi >= MaxLanes ? MaxLanes : NumAmbi >= 8 ? 8 : 4;
}

// Start of vector Chunk within a row: back to back, with the last one ending at the row's
// end. The last may overlap the one before it; both hold the same sums there, so the overlap
// is stored twice with equal values and nothing past the row is touched.
constexpr int32 ChunkStart(int32 Chunk, int32 NumChunks, int32 NumAmbi, int32 Lanes)
{
	return Chunk == NumChunks - 1 ? NumAmbi - Lanes : Chunk * Lanes;
}

// NumFramesAtOnce frames of NumAmbi channels; the sums stay in registers over all inputs.
template <int32 NumAmbi, int32 NumFramesAtOnce>
void EncodeFrames(const float* Input, int32 NumInputs, const float* Gains, float* Output)
{
	constexpr int32 Lanes = EncodeLanes(NumAmbi);
	constexpr int32 NumChunks = (NumAmbi + Lanes - 1) / Lanes;
	using V = TVec<Lanes>;

	// The constant loops are unrolled in full so that the sums live in registers.
	V Sum[NumFramesAtOnce][NumChunks] = {};
	for (int32 In = 0; In < NumInputs; ++In)
	{
		const float* GainRow = Gains + static_cast<int64>(In) * NumAmbi;
#pragma GCC unroll 16
		for (int32 Chunk = 0; Chunk < NumChunks; ++Chunk)
		{
			const V Gain = LoadVector<V>(GainRow + ChunkStart(Chunk, NumChunks, NumAmbi, Lanes));
#pragma GCC unroll 16
			for (int32 Frame = 0; Frame < NumFramesAtOnce; ++Frame)
			{
				Sum[Frame][Chunk] = Sum[Frame][Chunk] + Input[static_cast<int64>(Frame) * NumInputs + In] * Gain;
			}
		}
	}
#pragma GCC unroll 16
	for (int32 Frame = 0; Frame < NumFramesAtOnce; ++Frame)
	{
#pragma GCC unroll 16
		for (int32 Chunk = 0; Chunk < NumChunks; ++Chunk)
		{
			StoreVector(Output + Frame * NumAmbi + ChunkStart(Chunk, NumChunks, NumAmbi, Lanes), Sum[Frame][Chunk]);
		}
	}
}

// A whole block for a channel count known at compile time (the orders 1 to 5).
template <int32 NumAmbi>
void EncodeBlock(int32 NumFrames, const float* Input, int32 NumInputs, const float* Gains, float* Output)
{
	constexpr int32 NumChunks = (NumAmbi + EncodeLanes(NumAmbi) - 1) / EncodeLanes(NumAmbi);
	constexpr int32 ByBudget = AccumulatorBudget / NumChunks;
	constexpr int32 FramesAtOnce = ByBudget < 1 ? 1 : ByBudget > 4 ? 4 : ByBudget;

	int32 Frame = 0;
	for (; Frame + FramesAtOnce <= NumFrames; Frame += FramesAtOnce)
	{
		EncodeFrames<NumAmbi, FramesAtOnce>(Input + static_cast<int64>(Frame) * NumInputs, NumInputs, Gains,
			Output + static_cast<int64>(Frame) * NumAmbi);
	}
	for (; Frame < NumFrames; ++Frame)
	{
		EncodeFrames<NumAmbi, 1>(Input + static_cast<int64>(Frame) * NumInputs, NumInputs, Gains,
			Output + static_cast<int64>(Frame) * NumAmbi);
	}
}

// Any other channel count (order 0, counts of no order, orders above 5): one frame at a time,
// four channels per vector, the narrowest rows in scalar.
void EncodeBlockAnyWidth(int32 NumFrames, const float* Input, int32 NumInputs, int32 NumAmbi, const float* Gains,
	float* Output)
{
	using V = TVec<4>;
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		const float* FrameInput = Input + static_cast<int64>(Frame) * NumInputs;
		float* FrameOutput = Output + static_cast<int64>(Frame) * NumAmbi;
		if (NumAmbi < 4)
		{
			for (int32 Ambi = 0; Ambi < NumAmbi; ++Ambi)
			{
				float Sum = 0.0f;
				for (int32 In = 0; In < NumInputs; ++In)
				{
					Sum = Sum + FrameInput[In] * Gains[static_cast<int64>(In) * NumAmbi + Ambi];
				}
				FrameOutput[Ambi] = Sum;
			}
			continue;
		}
		const int32 NumChunks = (NumAmbi + 3) / 4;
		for (int32 Chunk = 0; Chunk < NumChunks; ++Chunk)
		{
			const int32 Start = ChunkStart(Chunk, NumChunks, NumAmbi, 4);
			V Sum = {};
			for (int32 In = 0; In < NumInputs; ++In)
			{
				Sum = Sum + FrameInput[In] * LoadVector<V>(Gains + static_cast<int64>(In) * NumAmbi + Start);
			}
			StoreVector(FrameOutput + Start, Sum);
		}
	}
}

void EncodeMix(int32 NumRows, int32 InnerCount, const float* Left, int32 NumColumns, const float* Right, float* Result)
{
	// No inner terms: every sum is its starting 0.
	const int32 NumInputs = InnerCount > 0 ? InnerCount : 0;
	switch (NumColumns)
	{
	case 4:
		return EncodeBlock<4>(NumRows, Left, NumInputs, Right, Result);
	case 9:
		return EncodeBlock<9>(NumRows, Left, NumInputs, Right, Result);
	case 16:
		return EncodeBlock<16>(NumRows, Left, NumInputs, Right, Result);
	case 25:
		return EncodeBlock<25>(NumRows, Left, NumInputs, Right, Result);
	case 36:
		return EncodeBlock<36>(NumRows, Left, NumInputs, Right, Result);
	default:
		return EncodeBlockAnyWidth(NumRows, Left, NumInputs, NumColumns, Right, Result);
	}
}
