// The 7.1 decode's first-order loops: sample r of frame f is row r of the gains (8 rows of 4)
// dotted with the frame's first four samples, ((g0·x0 + g1·x1) + g2·x2) + g3·x3 in double,
// rounded once to float, overwriting the output. Vectorised across the 8 speakers: the gains
// are held transposed, one vector of speakers per channel, and each sample is widened once and
// broadcast. The products of floats are exact in double, so they are summed by fused
// multiply-adds (AddExactProduct) with the bits of the separate operations.

constexpr int32 NumSevenOneSpeakers = 8;
constexpr int32 NumSevenOneGains = NumSevenOneSpeakers * 4;
constexpr int32 SevenOneTileFrames = 16;

using FSpeakerFloats = TVec<NumSevenOneSpeakers>;

// The gains of one channel for every speaker (row-major gains of 8 rows of 4).
FSpeakerFloats SpeakerColumn(const float* Gains, int32 Channel)
{
	FSpeakerFloats Column;
	for (int32 Speaker = 0; Speaker < NumSevenOneSpeakers; ++Speaker)
	{
		Column[Speaker] = Gains[Speaker * 4 + Channel];
	}
	return Column;
}

// Lanes Part·Lanes to Part·Lanes + Lanes − 1 of a vector of speakers.
template <int32 Lanes>
TVec<Lanes> SpeakerPart(const FSpeakerFloats& Speakers, int32 Part)
{
	TVec<Lanes> Floats;
	__builtin_memcpy(&Floats, reinterpret_cast<const float*>(&Speakers) + Part * Lanes, sizeof(Floats));
	return Floats;
}

// A vector of speakers widened, in parts of Lanes, from registers: with 8 lanes one conversion;
// with 4 (AVX2, which has no wider conversion) the upper half is moved down first; narrower
// parts through memory.
template <int32 Lanes>
SFR_KERNEL_INLINE void WidenSpeakers(const FSpeakerFloats& Speakers, TDVec<Lanes> (&Wide)[NumSevenOneSpeakers / Lanes])
{
	if constexpr (Lanes == 8)
	{
		Wide[0] = ToDouble<8>(Speakers);
	}
	else if constexpr (Lanes == 4)
	{
		Wide[0] = ToDouble<4>(LowLanes<4>(Speakers));
		Wide[1] = ToDouble<4>(__builtin_shufflevector(Speakers, Speakers, 4, 5, 6, 7));
	}
	else
	{
		for (int32 Part = 0; Part < NumSevenOneSpeakers / Lanes; ++Part)
		{
			Wide[Part] = ToDouble<Lanes>(SpeakerPart<Lanes>(Speakers, Part));
		}
	}
}

// Widens the first four samples of up to SevenOneTileFrames frames into Samples[frame][4].
void StageFirstOrderFrames(int32 NumFrames, const float* Input, int64 InputStride, double* Samples)
{
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		StoreVector(Samples + Frame * 4, ToDouble<4>(LoadVector<TVec<4>>(Input + Frame * InputStride)));
	}
	KeepInMemory(Samples);
}

// NumFrames frames' 8 samples each (frames 8 samples apart in Output) from the gains widened per
// part (Gains[channel][part]); the frames' sums interleaved, each a chain of four dependent
// operations.
template <int32 Lanes, int32 NumFrames>
SFR_KERNEL_INLINE void DecodeFirstOrderFrames(const TDVec<Lanes> (&Gains)[4][NumSevenOneSpeakers / Lanes], const double* Samples,
	float* Output)
{
	constexpr int32 NumParts = NumSevenOneSpeakers / Lanes;
	TBlockSamples<Lanes> X[NumFrames];
	TDVec<Lanes> Dot[NumFrames][NumParts];
#pragma GCC unroll 4
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		X[Frame] = SplatBlock<Lanes>(Samples + Frame * 4);
#pragma GCC unroll 8
		for (int32 Part = 0; Part < NumParts; ++Part)
		{
			Dot[Frame][Part] = Gains[0][Part] * X[Frame].X[0];
		}
	}
#pragma GCC unroll 4
	for (int32 Channel = 1; Channel < 4; ++Channel)
	{
#pragma GCC unroll 4
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
#pragma GCC unroll 8
			for (int32 Part = 0; Part < NumParts; ++Part)
			{
				Dot[Frame][Part] = AddExactProduct<Lanes>(Dot[Frame][Part], Gains[Channel][Part], X[Frame].X[Channel]);
			}
		}
	}
#pragma GCC unroll 4
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
#pragma GCC unroll 8
		for (int32 Part = 0; Part < NumParts; ++Part)
		{
			StoreVector(Output + Frame * NumSevenOneSpeakers + Part * Lanes, ToFloat<Lanes>(Dot[Frame][Part]));
		}
	}
}

void SevenOneSteady(int32 NumFrames, const float* Input, int32 InputStride, const float* Gains, float* Output)
{
	constexpr int32 L = MaxDoubleLanes;
	constexpr int32 NumParts = NumSevenOneSpeakers / L;
	TDVec<L> Wide[4][NumParts];
	for (int32 Channel = 0; Channel < 4; ++Channel)
	{
		const FSpeakerFloats Column = SpeakerColumn(Gains, Channel);
		for (int32 Part = 0; Part < NumParts; ++Part)
		{
			Wide[Channel][Part] = ToDouble<L>(SpeakerPart<L>(Column, Part));
		}
	}
	alignas(64) double Samples[SevenOneTileFrames * 4];
	for (int32 First = 0; First < NumFrames; First += SevenOneTileFrames)
	{
		const int32 NumTileFrames = NumFrames - First < SevenOneTileFrames ? NumFrames - First : SevenOneTileFrames;
		StageFirstOrderFrames(NumTileFrames, Input + static_cast<int64>(First) * InputStride, InputStride, Samples);
		float* TileOutput = Output + static_cast<int64>(First) * NumSevenOneSpeakers;
		int32 Frame = 0;
		for (; Frame + 2 <= NumTileFrames; Frame += 2)
		{
			DecodeFirstOrderFrames<L, 2>(Wide, Samples + Frame * 4, TileOutput + Frame * NumSevenOneSpeakers);
		}
		if (Frame < NumTileFrames)
		{
			DecodeFirstOrderFrames<L, 1>(Wide, Samples + Frame * 4, TileOutput + Frame * NumSevenOneSpeakers);
		}
	}
}

// As SevenOneSteady, stepping rows 0 to 7 of the gains by their increments after each frame,
// for all NumFrames frames (those past NumWrittenFrames only step). A step is
// float(double(g) + double(d)): the single-precision sum g + d gives the same bits, since
// rounding a sum of two floats first to double's 53 bits and then to 24 always ends where
// rounding it to 24 bits at once does (53 ≥ 2·24 + 2), overflow and underflow included; so the
// gains stay in single precision and only their products are taken in double. Addresses are
// formed only for frames that are written: Input and Output may be null without them.
void SevenOneGliding(int32 NumFrames, int32 NumWrittenFrames, const float* Input, int32 InputStride, float* Gains,
	const float* Deltas, float* Output)
{
	constexpr int32 L = MaxDoubleLanes;
	constexpr int32 NumParts = NumSevenOneSpeakers / L;
	const int32 NumWritten = NumWrittenFrames < 0 ? 0 : NumWrittenFrames < NumFrames ? NumWrittenFrames : NumFrames;
	// The running gains and their steps, in single precision, one vector of speakers per channel,
	// kept in registers and widened every frame.
	FSpeakerFloats Columns[4];
	FSpeakerFloats Steps[4];
	for (int32 Channel = 0; Channel < 4; ++Channel)
	{
		Columns[Channel] = SpeakerColumn(Gains, Channel);
		Steps[Channel] = SpeakerColumn(Deltas, Channel);
	}
	alignas(64) double Samples[SevenOneTileFrames * 4];
	for (int32 First = 0; First < NumWritten; First += SevenOneTileFrames)
	{
		const int32 NumTileFrames = NumWritten - First < SevenOneTileFrames ? NumWritten - First : SevenOneTileFrames;
		StageFirstOrderFrames(NumTileFrames, Input + static_cast<int64>(First) * InputStride, InputStride, Samples);
		for (int32 Frame = 0; Frame < NumTileFrames; ++Frame)
		{
			TDVec<L> Wide[4][NumParts];
#pragma GCC unroll 4
			for (int32 Channel = 0; Channel < 4; ++Channel)
			{
				WidenSpeakers<L>(Columns[Channel], Wide[Channel]);
				Columns[Channel] = Columns[Channel] + Steps[Channel];
			}
			DecodeFirstOrderFrames<L, 1>(Wide, Samples + Frame * 4, Output + static_cast<int64>(First + Frame) * NumSevenOneSpeakers);
		}
	}
	for (int32 Frame = NumWritten; Frame < NumFrames; ++Frame)
	{
		for (int32 Channel = 0; Channel < 4; ++Channel)
		{
			Columns[Channel] = Columns[Channel] + Steps[Channel];
		}
	}
	for (int32 Channel = 0; Channel < 4; ++Channel)
	{
		for (int32 Speaker = 0; Speaker < NumSevenOneSpeakers; ++Speaker)
		{
			Gains[Speaker * 4 + Channel] = Columns[Channel][Speaker];
		}
	}
}
