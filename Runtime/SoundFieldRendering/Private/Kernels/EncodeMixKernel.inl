// The encoder's mix: Result[f·NumColumns + j] = Σk Left[f·InnerCount + k] · Right[k·NumColumns + j].
// Vectorised across the ambisonic channels j of a frame, several frames at a time so that each
// gain vector loaded serves all of them. Every output still starts at +0 and adds its products
// in ascending k, one rounding per multiply and per add and nothing fused, so every level gives
// the bits of the plain loop.

// With more inputs than this, every input is used: the list of used inputs lives on the stack.
constexpr int32 MaxListedInputs = 64;

// Whether Count samples are all finite: none has the exponent bits all set (an infinity's or a
// NaN's), asked of a vector at a time and gathered by a bitwise or, which keeps the loop free
// of any chain longer than one instruction.
__attribute__((noinline)) bool AllFinite(const float* Samples, int64 Count)
{
	using VBits = uint32 __attribute__((vector_size(MaxLanes * sizeof(uint32))));
	using VMask = int32 __attribute__((vector_size(MaxLanes * sizeof(int32))));
	constexpr uint32 Exponent = 0x7f800000u;
	VMask Found = {};
	int64 Index = 0;
	for (; Index + MaxLanes <= Count; Index += MaxLanes)
	{
		VBits Bits;
		__builtin_memcpy(&Bits, Samples + Index, sizeof(Bits));
		Found |= (Bits & Exponent) == Exponent;
	}
	bool bFound = false;
	for (int32 Lane = 0; Lane < MaxLanes; ++Lane)
	{
		bFound = bFound || Found[Lane] != 0;
	}
	for (; Index < Count; ++Index)
	{
		uint32 Bits;
		__builtin_memcpy(&Bits, Samples + Index, sizeof(Bits));
		bFound = bFound || (Bits & Exponent) == Exponent;
	}
	return !bFound;
}

// Writes the inputs whose products can change a sum, ascending, and returns their count. A row
// of zero gains (of either sign) gives x · ±0 = ±0 for every finite sample x, and adding ±0
// leaves a sum that starts at +0 exactly as it was (such a sum is never −0), so that row is
// left out, unless its channel holds an infinity or a NaN in this block: their products are NaN.
// The low-frequency channel and, beside other channels, the centre have such rows. The block is
// checked as a whole first, in vectors; only a block that holds an infinity or a NaN is searched
// channel by channel, one sample a frame apart at a time.
int32 ListUsedInputs(int32 NumFrames, const float* Input, int32 NumInputs, int32 NumAmbi, const float* Gains,
	int32* OutUsed)
{
	int32 NumUsed = 0;
	bool bBlockChecked = false; // the block is checked once, for the first row of zeros
	bool bBlockFinite = true;
	for (int32 In = 0; In < NumInputs; ++In)
	{
		const float* Row = Gains + static_cast<int64>(In) * NumAmbi;
		bool bUsed = false;
		for (int32 Ambi = 0; Ambi < NumAmbi && !bUsed; ++Ambi)
		{
			bUsed = Row[Ambi] != 0.0f;
		}
		if (!bUsed && !bBlockChecked)
		{
			bBlockFinite = AllFinite(Input, static_cast<int64>(NumFrames) * NumInputs);
			bBlockChecked = true;
		}
		for (int32 Frame = 0; Frame < NumFrames && !bUsed && !bBlockFinite; ++Frame)
		{
			bUsed = !__builtin_isfinite(Input[static_cast<int64>(Frame) * NumInputs + In]);
		}
		if (bUsed)
		{
			OutUsed[NumUsed++] = In;
		}
	}
	return NumUsed;
}

// How a row of NumAmbi channels (at least 4) is cut into vectors: NumMain vectors of MainLanes
// back to back from channel 0, then, if channels remain, one vector of TailLanes ending at the
// row's end. The tail may overlap the last main vector; both hold the same sums there, so the
// overlap is stored twice with equal values and nothing past the row is touched.
template <int32 NumAmbi>
struct TRowCut
{
	static constexpr int32 MainLanes = NumAmbi >= MaxLanes ? MaxLanes : NumAmbi >= 8 ? 8 : 4;
	static constexpr int32 NumMain = NumAmbi / MainLanes;
	static constexpr int32 Rest = NumAmbi - NumMain * MainLanes;
	static constexpr bool bTail = Rest > 0;
	static constexpr int32 TailLanes = Rest <= 4 ? 4 : Rest <= 8 ? 8 : 16;
	static constexpr int32 TailStart = NumAmbi - TailLanes;
	static constexpr int32 NumVectors = NumMain + (bTail ? 1 : 0);
};

// NumFramesAtOnce frames of NumAmbi channels over the used inputs; the sums stay in registers
// (the constant loops are unrolled in full).
template <int32 NumAmbi, int32 NumFramesAtOnce>
void EncodeFrames(const float* Input, int32 NumInputs, const float* Gains, float* Output, const int32* Used,
	int32 NumUsed)
{
	using FCut = TRowCut<NumAmbi>;
	using VMain = TVec<FCut::MainLanes>;
	using VTail = TVec<FCut::TailLanes>;
	constexpr int32 WidestUsed = FCut::bTail && FCut::TailLanes > FCut::MainLanes ? FCut::TailLanes : FCut::MainLanes;
	using VSplat = TVec<WidestUsed>;
	// With AVX-512 a 4-lane multiply would take the broadcast as an embedded one, which runs
	// slower on the AVX-512 core measured than a broadcast load of its own.
	constexpr bool bBroadcastApart = MaxLanes >= 16 && WidestUsed < 8;

	VMain Main[NumFramesAtOnce][FCut::NumMain] = {};
	VTail Tail[NumFramesAtOnce] = {};
	for (int32 Index = 0; Index < NumUsed; ++Index)
	{
		const int32 In = Used[Index];
		const float* Row = Gains + static_cast<int64>(In) * NumAmbi;
		// Each sample broadcast once, from memory, into the wider of the two vector widths; the
		// other takes its low lanes.
		VSplat Sample[NumFramesAtOnce];
#pragma GCC unroll 16
		for (int32 Frame = 0; Frame < NumFramesAtOnce; ++Frame)
		{
			Sample[Frame] = SplatFloat<WidestUsed>(Input[static_cast<int64>(Frame) * NumInputs + In]);
			if constexpr (bBroadcastApart)
			{
				asm("" : "+v"(Sample[Frame])); // a register from here on: no instruction
			}
		}
#pragma GCC unroll 16
		for (int32 Vector = 0; Vector < FCut::NumMain; ++Vector)
		{
			const VMain Gain = LoadVector<VMain>(Row + Vector * FCut::MainLanes);
#pragma GCC unroll 16
			for (int32 Frame = 0; Frame < NumFramesAtOnce; ++Frame)
			{
				Main[Frame][Vector] = Main[Frame][Vector] + LowLanes<FCut::MainLanes>(Sample[Frame]) * Gain;
			}
		}
		if constexpr (FCut::bTail)
		{
			const VTail Gain = LoadVector<VTail>(Row + FCut::TailStart);
#pragma GCC unroll 16
			for (int32 Frame = 0; Frame < NumFramesAtOnce; ++Frame)
			{
				Tail[Frame] = Tail[Frame] + LowLanes<FCut::TailLanes>(Sample[Frame]) * Gain;
			}
		}
	}
#pragma GCC unroll 16
	for (int32 Frame = 0; Frame < NumFramesAtOnce; ++Frame)
	{
		float* FrameOutput = Output + Frame * NumAmbi;
#pragma GCC unroll 16
		for (int32 Vector = 0; Vector < FCut::NumMain; ++Vector)
		{
			StoreVector(FrameOutput + Vector * FCut::MainLanes, Main[Frame][Vector]);
		}
		if constexpr (FCut::bTail)
		{
			StoreVector(FrameOutput + FCut::TailStart, Tail[Frame]);
		}
	}
}

// A whole block for a channel count known at compile time (the orders 1 to 5).
template <int32 NumAmbi>
void EncodeBlock(int32 NumFrames, const float* Input, int32 NumInputs, const float* Gains, float* Output,
	const int32* Used, int32 NumUsed)
{
	constexpr int32 NumVectors = TRowCut<NumAmbi>::NumVectors;
	// With AVX-512 the frames' broadcast samples are kept beside their sums too, within the
	// accumulator budget (a gain and a product beside them): at order 5, 7 frames filling all
	// 32 registers ran slower than 5, and 8 spilled sums to the stack.
	constexpr int32 ByBudget =
		MaxLanes >= 16 ? (AccumulatorBudget - 2) / (NumVectors + 1) : AccumulatorBudget / NumVectors;
	constexpr int32 FramesAtOnce = ByBudget < 1 ? 1 : ByBudget > 8 ? 8 : ByBudget;

	int32 Frame = 0;
	for (; Frame + FramesAtOnce <= NumFrames; Frame += FramesAtOnce)
	{
		EncodeFrames<NumAmbi, FramesAtOnce>(Input + static_cast<int64>(Frame) * NumInputs, NumInputs, Gains,
			Output + static_cast<int64>(Frame) * NumAmbi, Used, NumUsed);
	}
	for (; Frame < NumFrames; ++Frame)
	{
		EncodeFrames<NumAmbi, 1>(Input + static_cast<int64>(Frame) * NumInputs, NumInputs, Gains,
			Output + static_cast<int64>(Frame) * NumAmbi, Used, NumUsed);
	}
}

// Any other channel count (order 0, counts of no order, orders above 5) and more inputs than
// are listed: one frame at a time, four channels per vector, the narrowest rows in scalar.
// Used null means every input. Kept out of line, apart from the vector loops of the orders.
__attribute__((noinline)) void EncodeBlockAnyWidth(int32 NumFrames, const float* Input, int32 NumInputs, int32 NumAmbi, const float* Gains,
	float* Output, const int32* Used, int32 NumUsed)
{
	using V = TVec<4>;
	const int32 NumVectors = (NumAmbi + 3) / 4;
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		const float* FrameInput = Input + static_cast<int64>(Frame) * NumInputs;
		float* FrameOutput = Output + static_cast<int64>(Frame) * NumAmbi;
		if (NumAmbi < 4)
		{
			for (int32 Ambi = 0; Ambi < NumAmbi; ++Ambi)
			{
				float Sum = 0.0f;
				for (int32 Index = 0; Index < NumUsed; ++Index)
				{
					const int32 In = Used ? Used[Index] : Index;
					Sum = Sum + FrameInput[In] * Gains[static_cast<int64>(In) * NumAmbi + Ambi];
				}
				FrameOutput[Ambi] = Sum;
			}
			continue;
		}
		for (int32 Vector = 0; Vector < NumVectors; ++Vector)
		{
			// The last vector ends at the row's end, overlapping the one before it if need be.
			const int32 Start = Vector == NumVectors - 1 ? NumAmbi - 4 : Vector * 4;
			V Sum = {};
			for (int32 Index = 0; Index < NumUsed; ++Index)
			{
				const int32 In = Used ? Used[Index] : Index;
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
	if (NumInputs > MaxListedInputs)
	{
		return EncodeBlockAnyWidth(NumRows, Left, NumInputs, NumColumns, Right, Result, nullptr, NumInputs);
	}
	int32 Used[MaxListedInputs];
	const int32 NumUsed = ListUsedInputs(NumRows, Left, NumInputs, NumColumns, Right, Used);
	switch (NumColumns)
	{
	case 4:
		return EncodeBlock<4>(NumRows, Left, NumInputs, Right, Result, Used, NumUsed);
	case 9:
		return EncodeBlock<9>(NumRows, Left, NumInputs, Right, Result, Used, NumUsed);
	case 16:
		return EncodeBlock<16>(NumRows, Left, NumInputs, Right, Result, Used, NumUsed);
	case 25:
		return EncodeBlock<25>(NumRows, Left, NumInputs, Right, Result, Used, NumUsed);
	case 36:
		return EncodeBlock<36>(NumRows, Left, NumInputs, Right, Result, Used, NumUsed);
	default:
		return EncodeBlockAnyWidth(NumRows, Left, NumInputs, NumColumns, Right, Result, Used, NumUsed);
	}
}
