// The kernels DirectDecode and AddToSevenOne, whose results KernelTable.h states: ambisonic
// frames times a gain matrix added into speaker frames, channels in blocks of four whose sum is
// formed in pairs (the direct decode, EBlockSum::Pairs) or left to right (the 7.1 loops,
// EBlockSum::LeftToRight), then single channels.
//
// Vectorised across output channels: the gains are rearranged once per call, in double, so that
// those of consecutive output channels for one ambisonic channel are contiguous; each input
// sample is widened once and broadcast into every vector of outputs. Every output sample keeps
// its own sequence of roundings (blocks in order, each rounded to float, then the single
// channels), so the bits are those of the plain loops. A product of two floats is exact in
// double, so the sums take it by a fused multiply-add where the level has one
// (AddExactProduct).
//
// Work is cut into passes that fit fixed buffers on the stack: up to MaxChunkOutputs output
// channels, MaxPassBlocks blocks and MaxPassSingles single channels at a time, frames staged
// TileFrames at a time. The sample of each output channel is rounded to float after every block
// anyway, so storing it between passes changes nothing.

enum class EBlockSum
{
	Pairs,
	LeftToRight,
};

constexpr int32 MaxChunkOutputs = 16;
constexpr int32 MaxPassBlocks = 9; // order 5 in one pass
constexpr int32 MaxPassSingles = 4;
constexpr int32 TileFrames = 8;

// Double vectors a frame group may fill with accumulators: each frame's sample is a chain of
// dependent operations (add, round to float, widen) per block, so several frames are kept in
// flight to hide that latency (12 outputs, 3 vectors, run best 2 frames at a time).
constexpr int32 DecodeAccumulatorBudget = MaxDoubleLanes >= 4 ? 8 : 4;

// How NumOutputs output channels are cut into vectors: NumMain vectors of Lanes (the last padded
// when it is more than half full), then at most one narrower TailLanes vector, padded to a power
// of two. Padded lanes have zero gains and are never stored. Lanes is the widest the level has,
// except for 12 outputs with 8 lanes on cores that split 512-bit operations: there three vectors
// of 4 run faster than 8 and a tail of 4, which run 1.4 times faster where they are whole.
template <int32 NumOutputs>
struct TOutputCut
{
	static constexpr int32 Lanes = NumOutputs == 12 && MaxDoubleLanes == 8 && !bFullWidthCuts ? 4 : MaxDoubleLanes;
	static constexpr int32 NumFull = NumOutputs / Lanes;
	static constexpr int32 Rest = NumOutputs - NumFull * Lanes;
	static constexpr bool bRestInMain = Rest > Lanes / 2 || (Rest > 0 && Lanes == 2);
	static constexpr int32 NumMain = NumFull + (bRestInMain ? 1 : 0);
	static constexpr bool bTail = Rest > 0 && !bRestInMain;
	static constexpr int32 TailLanes = Rest <= 2 ? 2 : Rest <= 4 ? 4 : 8;
	static constexpr int32 TailStart = NumMain * Lanes;
	static constexpr int32 Padded = TailStart + (bTail ? TailLanes : 0);
	static constexpr int32 NumVectors = NumMain + (bTail ? 1 : 0);

	// Output channels of the vector starting at Start that exist.
	static constexpr int32 RealLanes(int32 Start, int32 Width)
	{
		return NumOutputs - Start < Width ? NumOutputs - Start : Width;
	}
};

// One pass over the frames of a tile for one chunk of output channels.
struct FDecodePass
{
	const double* BlockGains; // [block][channel 0..3][Padded], double
	const float* SingleGains; // [single][Padded]
	const double* Samples;    // [tile frame][block][4]: the tile's block samples, widened
	const float* Input;       // the tile's first input frame, for the single channels
	int64 InputStride;
	int32 FirstSingle;        // channel of the first single
	int32 NumBlocks;
	int32 NumSingles;
	float* Output;            // the tile's first output frame, at the chunk's first channel
	int64 OutputStride;
};

// The four samples of a block, each in every lane.
template <int32 Lanes>
struct TBlockSamples
{
	TDVec<Lanes> X[4];
};

template <int32 Lanes>
TBlockSamples<Lanes> SplatBlock(const double* Samples)
{
	return {{SplatFrom<Lanes>(Samples), SplatFrom<Lanes>(Samples + 1), SplatFrom<Lanes>(Samples + 2),
		SplatFrom<Lanes>(Samples + 3)}};
}

// The same samples in a narrower vector: its first lanes.
template <int32 Lanes, int32 WideLanes>
TBlockSamples<Lanes> Narrow(const TBlockSamples<WideLanes>& Wide)
{
	return {{LowLanes<Lanes>(Wide.X[0]), LowLanes<Lanes>(Wide.X[1]), LowLanes<Lanes>(Wide.X[2]),
		LowLanes<Lanes>(Wide.X[3])}};
}

// One block added to the samples of a vector of output channels: Gains holds the block's four
// gain vectors Stride apart. With bRound the sum is rounded to float and widened again for the
// next block; without, the finish rounds it once (widening it and narrowing it back would give
// the same floats, at two conversions a vector).
template <int32 Lanes, EBlockSum Sum, bool bRound>
TDVec<Lanes> BlockStep(const TDVec<Lanes>& Sample, const double* Gains, int32 Stride, const TBlockSamples<Lanes>& Block)
{
	using V = TDVec<Lanes>;
	const V G0 = LoadVector<V>(Gains);
	const V G1 = LoadVector<V>(Gains + Stride);
	const V G2 = LoadVector<V>(Gains + 2 * Stride);
	const V G3 = LoadVector<V>(Gains + 3 * Stride);
	V Result;
	if constexpr (Sum == EBlockSum::Pairs)
	{
		const V Odd = AddExactProduct<Lanes>(G1 * Block.X[1], G3, Block.X[3]);
		const V Even = AddExactProduct<Lanes>(G0 * Block.X[0], G2, Block.X[2]);
		Result = Sample + (Odd + Even);
	}
	else
	{
		V Dot = G0 * Block.X[0];
		Dot = AddExactProduct<Lanes>(Dot, G1, Block.X[1]);
		Dot = AddExactProduct<Lanes>(Dot, G2, Block.X[2]);
		Dot = AddExactProduct<Lanes>(Dot, G3, Block.X[3]);
		Result = Sample + Dot;
	}
	if constexpr (bRound)
	{
		return RoundToFloat<Lanes>(Result);
	}
	else
	{
		return Result;
	}
}

// The output samples of one vector after the blocks: the single channels added in single
// precision, then stored.
template <int32 Lanes, int32 NumReal>
void FinishVector(const FDecodePass& Pass, const TDVec<Lanes>& Sample, const float* SingleGains, int32 Stride,
	const float* InFrame, float* OutFrame)
{
	TVec<Lanes> Result = ToFloat<Lanes>(Sample);
	for (int32 Single = 0; Single < Pass.NumSingles; ++Single)
	{
		const TVec<Lanes> Gain = LoadVector<TVec<Lanes>>(SingleGains + Single * Stride);
		Result = Result + Gain * SplatFloat<Lanes>(InFrame[Pass.FirstSingle + Single]);
	}
	if constexpr (NumReal == Lanes)
	{
		StoreVector(OutFrame, Result);
	}
	else
	{
		StorePartial<NumReal>(OutFrame, Result);
	}
}

template <int32 Lanes, int32 NumReal>
TDVec<Lanes> LoadSamples(const float* OutFrame)
{
	if constexpr (Lanes == 2)
	{
		return LowPairToDouble(LoadPartial<TVec<4>, NumReal>(OutFrame));
	}
	else if constexpr (NumReal == Lanes)
	{
		return ToDouble<Lanes>(LoadVector<TVec<Lanes>>(OutFrame));
	}
	else
	{
		return ToDouble<Lanes>(LoadPartial<TVec<Lanes>, NumReal>(OutFrame));
	}
}

// Whether a block step rounds, as a type, so that the frame group's step can take it at compile
// time.
template <bool bRound>
struct TRoundTo
{
	static constexpr bool bValue = bRound;
};

// NumFramesAtOnce frames from frame First of the tile; the samples stay in registers across
// every block of the pass (the constant loops are unrolled in full). bLastToFinish: the pass
// has blocks, and the last one's sum is rounded by the finish alone.
template <int32 NumOutputs, int32 NumFramesAtOnce, EBlockSum Sum, bool bLastToFinish>
SFR_KERNEL_INLINE void DecodeFrameGroup(const FDecodePass& Pass, int32 First)
{
	using FCut = TOutputCut<NumOutputs>;
	constexpr int32 L = FCut::Lanes;
	constexpr int32 T = FCut::TailLanes;
	constexpr int32 P = FCut::Padded;
	using VMain = TDVec<L>;
	using VTail = TDVec<T>;

	VMain Main[NumFramesAtOnce][FCut::NumMain > 0 ? FCut::NumMain : 1];
	VTail Tail[NumFramesAtOnce];
#pragma GCC unroll 16
	for (int32 Frame = 0; Frame < NumFramesAtOnce; ++Frame)
	{
		const float* OutFrame = Pass.Output + (First + Frame) * Pass.OutputStride;
#pragma GCC unroll 16
		for (int32 Vector = 0; Vector < FCut::NumMain; ++Vector)
		{
			Main[Frame][Vector] = Vector + 1 < FCut::NumMain || !FCut::bRestInMain
				? LoadSamples<L, L>(OutFrame + Vector * L)
				: LoadSamples<L, FCut::RealLanes((FCut::NumMain - 1) * L, L)>(OutFrame + Vector * L);
		}
		if constexpr (FCut::bTail)
		{
			Tail[Frame] = LoadSamples<T, FCut::RealLanes(FCut::TailStart, T)>(OutFrame + FCut::TailStart);
		}
	}
	// One block added to every frame's samples, rounded to float, or (the pass's last block)
	// left for the finish to round.
	const auto StepFrames = [&](int32 Block, auto Round)
	{
		constexpr bool bRound = decltype(Round)::bValue;
		const double* Gains = Pass.BlockGains + Block * 4 * P;
#pragma GCC unroll 16
		for (int32 Frame = 0; Frame < NumFramesAtOnce; ++Frame)
		{
			// Broadcast once per frame and block, used by every vector of outputs.
			const double* Samples = Pass.Samples + ((First + Frame) * Pass.NumBlocks + Block) * 4;
			if constexpr (FCut::NumMain > 0)
			{
				const TBlockSamples<L> X = SplatBlock<L>(Samples);
#pragma GCC unroll 16
				for (int32 Vector = 0; Vector < FCut::NumMain; ++Vector)
				{
					Main[Frame][Vector] = BlockStep<L, Sum, bRound>(Main[Frame][Vector], Gains + Vector * L, P, X);
				}
				if constexpr (FCut::bTail)
				{
					Tail[Frame] = BlockStep<T, Sum, bRound>(Tail[Frame], Gains + FCut::TailStart, P, Narrow<T>(X));
				}
			}
			else
			{
				Tail[Frame] = BlockStep<T, Sum, bRound>(Tail[Frame], Gains, P, SplatBlock<T>(Samples));
			}
		}
	};
	const int32 NumRounded = bLastToFinish ? Pass.NumBlocks - 1 : Pass.NumBlocks;
	for (int32 Block = 0; Block < NumRounded; ++Block)
	{
		StepFrames(Block, TRoundTo<true>{});
	}
	if constexpr (bLastToFinish)
	{
		StepFrames(NumRounded, TRoundTo<false>{});
	}
#pragma GCC unroll 16
	for (int32 Frame = 0; Frame < NumFramesAtOnce; ++Frame)
	{
		const float* InFrame = Pass.Input + (First + Frame) * Pass.InputStride;
		float* OutFrame = Pass.Output + (First + Frame) * Pass.OutputStride;
#pragma GCC unroll 16
		for (int32 Vector = 0; Vector < FCut::NumMain; ++Vector)
		{
			if (Vector + 1 < FCut::NumMain || !FCut::bRestInMain)
			{
				FinishVector<L, L>(Pass, Main[Frame][Vector], Pass.SingleGains + Vector * L, P, InFrame, OutFrame + Vector * L);
			}
			else
			{
				FinishVector<L, FCut::RealLanes((FCut::NumMain - 1) * L, L)>(
					Pass, Main[Frame][Vector], Pass.SingleGains + Vector * L, P, InFrame, OutFrame + Vector * L);
			}
		}
		if constexpr (FCut::bTail)
		{
			FinishVector<T, FCut::RealLanes(FCut::TailStart, T)>(
				Pass, Tail[Frame], Pass.SingleGains + FCut::TailStart, P, InFrame, OutFrame + FCut::TailStart);
		}
	}
}

// Kept out of line: each variant's loops get the registers to themselves.
template <int32 NumOutputs, EBlockSum Sum, bool bLastToFinish>
__attribute__((noinline)) void DecodeTileOf(const FDecodePass& Pass, int32 NumFrames)
{
	constexpr int32 ByBudget = DecodeAccumulatorBudget / TOutputCut<NumOutputs>::NumVectors;
	// A power of two up to the tile, so that frame groups divide it.
	constexpr int32 FramesAtOnce = ByBudget >= 8 ? 8 : ByBudget >= 4 ? 4 : ByBudget >= 2 ? 2 : 1;
	static_assert(TileFrames % FramesAtOnce == 0);
	int32 Frame = 0;
	for (; Frame + FramesAtOnce <= NumFrames; Frame += FramesAtOnce)
	{
		DecodeFrameGroup<NumOutputs, FramesAtOnce, Sum, bLastToFinish>(Pass, Frame);
	}
	for (; Frame < NumFrames; ++Frame)
	{
		DecodeFrameGroup<NumOutputs, 1, Sum, bLastToFinish>(Pass, Frame);
	}
}

// With AVX-512's 32 registers the last block's sum goes to the finish: its step sits beside the
// loop of the other blocks without pushing their accumulators out of registers. With 16 it
// would (even a first-order pass ran slower), so there every block is rounded in the loop; so
// it is too for outputs that fill no vector of 8 doubles, whose narrow conversions cost less
// than the separate step (2 outputs ran slower with it).
template <int32 NumOutputs, EBlockSum Sum>
void DecodeTile(const FDecodePass& Pass, int32 NumFrames)
{
	if constexpr (MaxLanes >= 16 && TOutputCut<NumOutputs>::NumMain > 0)
	{
		if (Pass.NumBlocks > 0)
		{
			return DecodeTileOf<NumOutputs, Sum, true>(Pass, NumFrames);
		}
	}
	DecodeTileOf<NumOutputs, Sum, false>(Pass, NumFrames);
}

using FDecodeTile = void (*)(const FDecodePass& Pass, int32 NumFrames);

// The tile decoder for a chunk of Width output channels (1 to MaxChunkOutputs).
template <EBlockSum Sum, int32 Width = MaxChunkOutputs>
FDecodeTile PickDecodeTile(int32 NumOutputs)
{
	if constexpr (Width > 1)
	{
		if (NumOutputs < Width)
		{
			return PickDecodeTile<Sum, Width - 1>(NumOutputs);
		}
	}
	return &DecodeTile<Width, Sum>;
}

// Padded lane count of a chunk, as TOutputCut gives it.
template <int32 Width = MaxChunkOutputs>
int32 PaddedLanes(int32 NumOutputs)
{
	if constexpr (Width > 1)
	{
		if (NumOutputs < Width)
		{
			return PaddedLanes<Width - 1>(NumOutputs);
		}
	}
	return TOutputCut<Width>::Padded;
}

// Adds NumFrames frames of Input (frames InputStride apart) times the gain rows (row o of
// NumAmbiChannels gains for output channel o) into frames of NumOutputChannels samples: blocks
// of four at channels 0, 4, … while a block ends at or before NumBlockChannels, then channels
// FirstSingleChannel to NumAmbiChannels − 1 one at a time. Output must not overlap the input or
// the gains.
template <EBlockSum Sum>
void DecodeFrames(int32 NumFrames, int32 NumOutputChannels, const float* Input, int64 InputStride,
	int32 NumAmbiChannels, const float* Gains, float* Output, int32 NumBlockChannels, int32 FirstSingleChannel)
{
	const int32 NumBlocks = NumBlockChannels >= 4 ? NumBlockChannels / 4 : 0;
	const int32 NumSingles = NumAmbiChannels > FirstSingleChannel ? NumAmbiChannels - FirstSingleChannel : 0;
	if (NumFrames <= 0 || NumOutputChannels <= 0 || (NumBlocks == 0 && NumSingles == 0))
	{
		return; // nothing is added, and no sample passes through a conversion
	}

	alignas(64) double BlockGains[MaxPassBlocks * 4 * MaxChunkOutputs];
	alignas(64) float SingleGains[MaxPassSingles * MaxChunkOutputs];
	alignas(64) double Samples[TileFrames * MaxPassBlocks * 4];

	for (int32 FirstOutput = 0; FirstOutput < NumOutputChannels; FirstOutput += MaxChunkOutputs)
	{
		const int32 NumChunkOutputs = NumOutputChannels - FirstOutput < MaxChunkOutputs
			? NumOutputChannels - FirstOutput
			: MaxChunkOutputs;
		const FDecodeTile Decode = PickDecodeTile<Sum>(NumChunkOutputs);
		const int32 Padded = PaddedLanes(NumChunkOutputs);
		const float* ChunkGains = Gains + static_cast<int64>(FirstOutput) * NumAmbiChannels;

		// Passes: blocks first, the last block pass taking the first singles along.
		int32 Block = 0;
		int32 Single = 0;
		do
		{
			const int32 PassBlocks = NumBlocks - Block < MaxPassBlocks ? NumBlocks - Block : MaxPassBlocks;
			const bool bLastBlockPass = Block + PassBlocks == NumBlocks;
			const int32 PassSingles = !bLastBlockPass ? 0
				: NumSingles - Single < MaxPassSingles ? NumSingles - Single
				: MaxPassSingles;

			for (int32 Index = 0; Index < PassBlocks * 4; ++Index)
			{
				const float* Column = ChunkGains + Block * 4 + Index;
				double* Lanes = BlockGains + Index * Padded;
				for (int32 Lane = 0; Lane < Padded; ++Lane)
				{
					Lanes[Lane] = Lane < NumChunkOutputs ? Column[static_cast<int64>(Lane) * NumAmbiChannels] : 0.0;
				}
			}
			for (int32 Index = 0; Index < PassSingles; ++Index)
			{
				const float* Column = ChunkGains + FirstSingleChannel + Single + Index;
				float* Lanes = SingleGains + Index * Padded;
				for (int32 Lane = 0; Lane < Padded; ++Lane)
				{
					Lanes[Lane] = Lane < NumChunkOutputs ? Column[static_cast<int64>(Lane) * NumAmbiChannels] : 0.0f;
				}
			}

			for (int32 Frame = 0; Frame < NumFrames; Frame += TileFrames)
			{
				const int32 NumTileFrames = NumFrames - Frame < TileFrames ? NumFrames - Frame : TileFrames;
				const float* TileInput = Input + Frame * InputStride;
				for (int32 TileFrame = 0; TileFrame < NumTileFrames; ++TileFrame)
				{
					const float* InFrame = TileInput + TileFrame * InputStride + Block * 4;
					for (int32 PassBlock = 0; PassBlock < PassBlocks; ++PassBlock)
					{
						StoreVector(Samples + (TileFrame * PassBlocks + PassBlock) * 4,
							ToDouble<4>(LoadVector<TVec<4>>(InFrame + PassBlock * 4)));
					}
				}
				const FDecodePass Pass = {BlockGains, SingleGains, Samples, TileInput, InputStride,
					FirstSingleChannel + Single, PassBlocks, PassSingles,
					Output + Frame * static_cast<int64>(NumOutputChannels) + FirstOutput, NumOutputChannels};
				Decode(Pass, NumTileFrames);
			}
			Block += PassBlocks;
			Single += PassSingles;
		} while (Block < NumBlocks || Single < NumSingles);
	}
}

void DirectDecode(int32 NumFrames, int32 NumOutputChannels, const float* Input, int32 NumAmbiChannels,
	const float* Gains, float* Output, int32 NumBlockChannels, int32 FirstSingleChannel)
{
	DecodeFrames<EBlockSum::Pairs>(NumFrames, NumOutputChannels, Input, NumAmbiChannels, NumAmbiChannels, Gains,
		Output, NumBlockChannels, FirstSingleChannel);
}

void AddToSevenOne(int32 NumFrames, const float* Input, int32 NumAmbiChannels, const float* Gains, float* Output,
	int32 NumGroupChannels, bool bAddLastChannel)
{
	DecodeFrames<EBlockSum::LeftToRight>(NumFrames, 8, Input, NumAmbiChannels, NumAmbiChannels, Gains, Output,
		NumGroupChannels, bAddLastChannel ? NumAmbiChannels - 1 : NumAmbiChannels);
}
