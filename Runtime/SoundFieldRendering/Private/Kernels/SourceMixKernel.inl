// The source mixer's loops (Sources/AmbisonicsSourceMixer.cpp): each row of gains glides from G0
// to G1 across a block, its frame weights A = x·(1 − t) and B = x·t given per frame, and every
// row is added into the bus in the order given:
//   Bus[f][c] ← Bus[f][c] + (A[f]·G0[c] + B[f]·G1[c]), in single precision, nothing fused.
// Vectorised across the bus channels, several frames at once so that each gain vector loaded
// serves all of them; the sums stay in registers over all rows.

// Out[f·Stride + j] = In[f·Stride + j] · Factors[f] for j < NumLanes. With one lane of stride 1
// (a source's own samples), a vector of frames at a time.
void FrameWeights(int32 NumFrames, int32 NumLanes, int64 Stride, const float* In, const float* Factors, float* Out)
{
	using V = TVec<MaxLanes>;
	if (NumLanes == 1 && Stride == 1)
	{
		int32 Frame = 0;
		for (; Frame + MaxLanes <= NumFrames; Frame += MaxLanes)
		{
			StoreVector(Out + Frame, LoadVector<V>(In + Frame) * LoadVector<V>(Factors + Frame));
		}
		for (; Frame < NumFrames; ++Frame)
		{
			Out[Frame] = In[Frame] * Factors[Frame];
		}
		return;
	}
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		const float* FrameIn = In + Frame * Stride;
		float* FrameOut = Out + Frame * Stride;
		const V Factor = SplatFloat<MaxLanes>(Factors[Frame]);
		int32 Lane = 0;
		for (; Lane + MaxLanes <= NumLanes; Lane += MaxLanes)
		{
			StoreVector(FrameOut + Lane, LoadVector<V>(FrameIn + Lane) * Factor);
		}
		for (; Lane < NumLanes; ++Lane)
		{
			FrameOut[Lane] = FrameIn[Lane] * Factors[Frame];
		}
	}
}

// NumFramesAtOnce frames from frame FirstFrame of NumAmbi channels over every row; Bus points at
// frame FirstFrame.
template <int32 NumAmbi, int32 NumFramesAtOnce>
void SourceMixFrames(int32 FirstFrame, int32 NumRows, const FSourceMixRow* Rows, float* Bus)
{
	using FCut = TRowCut<NumAmbi>;
	using VMain = TVec<FCut::MainLanes>;
	using VTail = TVec<FCut::TailLanes>;

	VMain Main[NumFramesAtOnce][FCut::NumMain];
	VTail Tail[NumFramesAtOnce];
#pragma GCC unroll 16
	for (int32 Frame = 0; Frame < NumFramesAtOnce; ++Frame)
	{
#pragma GCC unroll 16
		for (int32 Vector = 0; Vector < FCut::NumMain; ++Vector)
		{
			Main[Frame][Vector] = LoadVector<VMain>(Bus + Frame * NumAmbi + Vector * FCut::MainLanes);
		}
		if constexpr (FCut::bTail)
		{
			Tail[Frame] = LoadVector<VTail>(Bus + Frame * NumAmbi + FCut::TailStart);
		}
	}
	constexpr int32 WidestUsed = FCut::bTail && FCut::TailLanes > FCut::MainLanes ? FCut::TailLanes : FCut::MainLanes;
	// As in the encoder's mix: with AVX-512 a narrow multiply would take the broadcast as an
	// embedded one, slower on the core measured than a broadcast load of its own.
	constexpr bool bBroadcastApart = MaxLanes >= 16 && WidestUsed < 8;
	for (int32 Row = 0; Row < NumRows; ++Row)
	{
		const FSourceMixRow& Source = Rows[Row];
		const int64 Stride = Source.FrameStride;
		const float* A = Source.A + FirstFrame * Stride;
		const float* B = Source.B + FirstFrame * Stride;
		const float* G0 = Source.Gains;
		const float* G1 = Source.Gains + NumAmbi;
		VMain Start[FCut::NumMain];
		VMain End[FCut::NumMain];
#pragma GCC unroll 16
		for (int32 Vector = 0; Vector < FCut::NumMain; ++Vector)
		{
			Start[Vector] = LoadVector<VMain>(G0 + Vector * FCut::MainLanes);
			End[Vector] = LoadVector<VMain>(G1 + Vector * FCut::MainLanes);
		}
		VTail TailStart = {};
		VTail TailEnd = {};
		if constexpr (FCut::bTail)
		{
			TailStart = LoadVector<VTail>(G0 + FCut::TailStart);
			TailEnd = LoadVector<VTail>(G1 + FCut::TailStart);
		}
#pragma GCC unroll 16
		for (int32 Frame = 0; Frame < NumFramesAtOnce; ++Frame)
		{
			// Each weight broadcast once, from memory, into the wider of the two widths; the
			// other takes its low lanes.
			TVec<WidestUsed> WeightA = SplatFloat<WidestUsed>(A[Frame * Stride]);
			TVec<WidestUsed> WeightB = SplatFloat<WidestUsed>(B[Frame * Stride]);
			if constexpr (bBroadcastApart)
			{
				asm("" : "+v"(WeightA), "+v"(WeightB)); // registers from here on: no instruction
			}
#pragma GCC unroll 16
			for (int32 Vector = 0; Vector < FCut::NumMain; ++Vector)
			{
				Main[Frame][Vector] = Main[Frame][Vector]
					+ (LowLanes<FCut::MainLanes>(WeightA) * Start[Vector] + LowLanes<FCut::MainLanes>(WeightB) * End[Vector]);
			}
			if constexpr (FCut::bTail)
			{
				Tail[Frame] = Tail[Frame]
					+ (LowLanes<FCut::TailLanes>(WeightA) * TailStart + LowLanes<FCut::TailLanes>(WeightB) * TailEnd);
			}
		}
	}
	// The tail may overlap the last main vector; both hold the same sums there.
#pragma GCC unroll 16
	for (int32 Frame = 0; Frame < NumFramesAtOnce; ++Frame)
	{
#pragma GCC unroll 16
		for (int32 Vector = 0; Vector < FCut::NumMain; ++Vector)
		{
			StoreVector(Bus + Frame * NumAmbi + Vector * FCut::MainLanes, Main[Frame][Vector]);
		}
		if constexpr (FCut::bTail)
		{
			StoreVector(Bus + Frame * NumAmbi + FCut::TailStart, Tail[Frame]);
		}
	}
}

// At most this many frames at once: each row's weights of 16 frames fill a cache line, and its
// gains, loaded once per group of frames, serve them all.
constexpr int32 MaxSourceFramesAtOnce = 16;

template <int32 NumAmbi>
void SourceMixBlock(int32 NumFrames, int32 NumRows, const FSourceMixRow* Rows, float* Bus)
{
	constexpr int32 NumVectors = TRowCut<NumAmbi>::NumVectors;
	// The sums of the frames at once and one row's gain vectors within the budget.
	constexpr int32 ByBudget = (AccumulatorBudget - 2 * NumVectors) / NumVectors;
	constexpr int32 FramesAtOnce = ByBudget < 1 ? 1 : ByBudget > MaxSourceFramesAtOnce ? MaxSourceFramesAtOnce : ByBudget;
	int32 Frame = 0;
	for (; Frame + FramesAtOnce <= NumFrames; Frame += FramesAtOnce)
	{
		SourceMixFrames<NumAmbi, FramesAtOnce>(Frame, NumRows, Rows, Bus + static_cast<int64>(Frame) * NumAmbi);
	}
	for (; Frame < NumFrames; ++Frame)
	{
		SourceMixFrames<NumAmbi, 1>(Frame, NumRows, Rows, Bus + static_cast<int64>(Frame) * NumAmbi);
	}
}

// Any other channel count (order 0 among them): one frame at a time, four channels per vector,
// the last few in scalar.
__attribute__((noinline)) void SourceMixAnyWidth(int32 NumFrames, int32 NumChannels, int32 NumRows,
	const FSourceMixRow* Rows, float* Bus)
{
	using V = TVec<4>;
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		float* FrameBus = Bus + static_cast<int64>(Frame) * NumChannels;
		for (int32 Row = 0; Row < NumRows; ++Row)
		{
			const FSourceMixRow& Source = Rows[Row];
			const float* A = Source.A + Frame * Source.FrameStride;
			const float* B = Source.B + Frame * Source.FrameStride;
			const float* G0 = Source.Gains;
			const float* G1 = Source.Gains + NumChannels;
			int32 Channel = 0;
			if (NumChannels >= 4)
			{
				const V WeightA = SplatFloat<4>(*A);
				const V WeightB = SplatFloat<4>(*B);
				for (; Channel + 4 <= NumChannels; Channel += 4)
				{
					StoreVector(FrameBus + Channel, LoadVector<V>(FrameBus + Channel)
						+ (WeightA * LoadVector<V>(G0 + Channel) + WeightB * LoadVector<V>(G1 + Channel)));
				}
			}
			for (; Channel < NumChannels; ++Channel)
			{
				FrameBus[Channel] = FrameBus[Channel] + (*A * G0[Channel] + *B * G1[Channel]);
			}
		}
	}
}

void SourceMix(int32 NumFrames, int32 NumChannels, int32 NumRows, const FSourceMixRow* Rows, float* Bus)
{
	if (NumFrames <= 0 || NumChannels <= 0 || NumRows <= 0)
	{
		return;
	}
	switch (NumChannels)
	{
	case 4:
		return SourceMixBlock<4>(NumFrames, NumRows, Rows, Bus);
	case 9:
		return SourceMixBlock<9>(NumFrames, NumRows, Rows, Bus);
	case 16:
		return SourceMixBlock<16>(NumFrames, NumRows, Rows, Bus);
	case 25:
		return SourceMixBlock<25>(NumFrames, NumRows, Rows, Bus);
	case 36:
		return SourceMixBlock<36>(NumFrames, NumRows, Rows, Bus);
	default:
		return SourceMixAnyWidth(NumFrames, NumChannels, NumRows, Rows, Bus);
	}
}
