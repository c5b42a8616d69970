// The convolver's kernels, whose results ConvolutionKernelTable.h states. Included by
// ConvolutionKernels<Level>.cpp inside the level's namespace and compiled with its flags;
// everything here has internal linkage. The lanes of an element are taken a register at a time,
// in vectors of the widest the level has (the compiler's generic vectors: a vector wider than
// the registers is built and stored by way of the stack).

#if defined(__AVX512F__)
constexpr int32 PieceLanes = 16;
#elif defined(__AVX__)
constexpr int32 PieceLanes = 8;
#else
constexpr int32 PieceLanes = 4;
#endif
constexpr int32 NumPieces = ConvolutionLanes / PieceLanes;

// Values are of the natural vector type, so that templates deduce it whole; memory is reached
// through the type of float alignment, so that a piece may start at any float.
typedef float FPiece __attribute__((vector_size(PieceLanes * sizeof(float))));
typedef float FUnalignedPiece __attribute__((vector_size(PieceLanes * sizeof(float)), aligned(alignof(float))));

inline FPiece LoadPiece(const float* Source)
{
	return *reinterpret_cast<const FUnalignedPiece*>(Source);
}

inline void StorePiece(float* Destination, const FPiece& Value)
{
	*reinterpret_cast<FUnalignedPiece*>(Destination) = Value;
}

// Value in every lane (x − 0 is x, the sign of zero included, so the subtraction folds away).
inline FPiece SplatPiece(float Value)
{
	return Value - FPiece{};
}

// A complex sequence, real and imaginary parts apart, element e at e × Step floats.
struct FComplexSpan
{
	const float* Re;
	const float* Im;
	int64 Step;
};

struct FComplexOut
{
	float* Re;
	float* Im;
};

// (a − b)·w for w = c + i·s (bInverse) or c − i·s: the sign folded into the sums, never into
// the twiddle (x − (−y) is x + y to the bit), so that every twiddle is broadcast from memory.
template <bool bInverse, typename V>
SFR_CONVOLUTION_INLINE void TurnBy(const V& DRe, const V& DIm, const V& C, const V& S, V& OutRe, V& OutIm)
{
	if constexpr (bInverse)
	{
		OutRe = DRe * C - DIm * S;
		OutIm = DRe * S + DIm * C;
	}
	else
	{
		OutRe = DRe * C + DIm * S;
		OutIm = DIm * C - DRe * S;
	}
}

// One butterfly of a Stockham pass on the Width lanes of elements A and B of In (Width 1: a
// plain float), into Sum and Difference of Out: a + b, and (a − b)·w.
template <int32 Width, bool bInverse>
SFR_CONVOLUTION_INLINE void Butterfly(FComplexSpan In, int64 A, int64 B, FComplexOut Out, int64 Sum, int64 Difference,
	const float& Cos, const float& Sin)
{
	if constexpr (Width == 1)
	{
		const float ARe = In.Re[A];
		const float AIm = In.Im[A];
		const float BRe = In.Re[B];
		const float BIm = In.Im[B];
		Out.Re[Sum] = ARe + BRe;
		Out.Im[Sum] = AIm + BIm;
		TurnBy<bInverse>(ARe - BRe, AIm - BIm, Cos, Sin, Out.Re[Difference], Out.Im[Difference]);
	}
	else
	{
		const FPiece C = SplatPiece(Cos);
		const FPiece S = SplatPiece(Sin);
#pragma GCC unroll 4
		for (int32 Piece = 0; Piece < NumPieces; ++Piece)
		{
			const int32 P = Piece * PieceLanes;
			const FPiece ARe = LoadPiece(In.Re + A + P);
			const FPiece AIm = LoadPiece(In.Im + A + P);
			const FPiece BRe = LoadPiece(In.Re + B + P);
			const FPiece BIm = LoadPiece(In.Im + B + P);
			StorePiece(Out.Re + Sum + P, ARe + BRe);
			StorePiece(Out.Im + Sum + P, AIm + BIm);
			FPiece TurnedRe;
			FPiece TurnedIm;
			TurnBy<bInverse>(ARe - BRe, AIm - BIm, C, S, TurnedRe, TurnedIm);
			StorePiece(Out.Re + Difference + P, TurnedRe);
			StorePiece(Out.Im + Difference + P, TurnedIm);
		}
	}
}

// One radix-2 pass of a Stockham FFT of Length points (Stockham's autosort: no bit reversal,
// Cochran et al., "What is the fast Fourier transform?", Proc. IEEE 55, 1967): sub-sequences of
// 2·Half points at stride Stride (2·Half·Stride = Length) into pairs, y[q + 2sp] = a + b and
// y[q + 2sp + s] = (a − b)·w^p, a = x[q + sp], b = x[q + s(p + Half)], w = exp(∓2πi/(2·Half)).
// TwiddleScale: table entries per point of Length (the table is of a transform TwiddleScale
// times as long). Elements of Width lanes; Out is dense (element e at e × Width floats).
template <int32 Width, bool bInverse>
void StockhamPass(int32 Half, int32 Stride, int32 TwiddleScale, const float* Cos, const float* Sin, FComplexSpan In,
	FComplexOut Out)
{
	for (int32 P = 0; P < Half; ++P)
	{
		const int32 Index = P * Stride * TwiddleScale;
		for (int32 Q = 0; Q < Stride; ++Q)
		{
			const int64 Sum = static_cast<int64>(Q + 2 * Stride * P) * Width;
			Butterfly<Width, bInverse>(In, static_cast<int64>(Q + Stride * P) * In.Step,
				static_cast<int64>(Q + Stride * (P + Half)) * In.Step, Out, Sum, Sum + static_cast<int64>(Stride) * Width,
				Cos[Index], Sin[Index]);
		}
	}
}

// A complex FFT of Length points (a power of two) from In through the passes, ping-ponging
// between the two dense buffers of Work (4 × Length elements: re and im of each); returns the
// one that holds the result.
template <int32 Width, bool bInverse>
FComplexSpan StockhamFft(int32 Length, int32 TwiddleScale, const float* Cos, const float* Sin, FComplexSpan In,
	float* Work)
{
	const int64 Part = static_cast<int64>(Length) * Width;
	FComplexOut Buffers[2] = {{Work, Work + Part}, {Work + 2 * Part, Work + 3 * Part}};
	int32 Next = 0;
	for (int32 Half = Length / 2, Stride = 1; Half >= 1; Half /= 2, Stride *= 2)
	{
		StockhamPass<Width, bInverse>(Half, Stride, TwiddleScale, Cos, Sin, In, Buffers[Next]);
		In = {Buffers[Next].Re, Buffers[Next].Im, Width};
		Next = 1 - Next;
	}
	return In;
}

void ForwardLanes(int32 Size, const float* Cos, const float* Sin, const float* Time, float* Re, float* Im, float* Work)
{
	constexpr int32 W = ConvolutionLanes;
	const int32 M = Size / 2;
	// z[n] = x[2n] + i·x[2n + 1]: the even elements as real parts, the odd as imaginary ones.
	const FComplexSpan Z = StockhamFft<W, false>(M, 2, Cos, Sin, FComplexSpan{Time, Time + W, 2 * W}, Work);
	const FPiece Half = SplatPiece(0.5f);
	for (int32 K = 0; K <= M; ++K)
	{
		const int64 Own = static_cast<int64>(K == M ? 0 : K) * W;
		const int64 Mirror = static_cast<int64>(K == 0 ? 0 : M - K) * W;
		const FPiece C = SplatPiece(Cos[K]);
		const FPiece S = SplatPiece(Sin[K]);
#pragma GCC unroll 4
		for (int32 Piece = 0; Piece < NumPieces; ++Piece)
		{
			const int32 P = Piece * PieceLanes;
			const FPiece ZRe = LoadPiece(Z.Re + Own + P);
			const FPiece ZIm = LoadPiece(Z.Im + Own + P);
			const FPiece CRe = LoadPiece(Z.Re + Mirror + P);
			const FPiece CIm = LoadPiece(Z.Im + Mirror + P);
			// A = Z[k] + conj(Z[M − k]), B = Z[k] − conj(Z[M − k]), X = ½·(A − i·w·B), w = exp(−2πik/Size).
			const FPiece ARe = ZRe + CRe;
			const FPiece AIm = ZIm - CIm;
			const FPiece BRe = ZRe - CRe;
			const FPiece BIm = ZIm + CIm;
			FPiece WbRe;
			FPiece WbIm;
			TurnBy<false>(BRe, BIm, C, S, WbRe, WbIm);
			StorePiece(Re + static_cast<int64>(K) * W + P, (ARe + WbIm) * Half);
			StorePiece(Im + static_cast<int64>(K) * W + P, (AIm - WbRe) * Half);
		}
	}
}

void MultiplyAccumulateLanes(int32 NumBins, int32 NumPartitions, int32 Newest, int64 SlotStride, const float* XRe,
	const float* XIm, const float* HLeftRe, const float* HLeftIm, const float* HRightRe, const float* HRightIm,
	float* AccLeftRe, float* AccLeftIm, float* AccRightRe, float* AccRightIm)
{
	constexpr int32 W = ConvolutionLanes;
	const bool bRight = HRightRe != nullptr;
	for (int32 Bin = 0; Bin < NumBins; ++Bin)
	{
#pragma GCC unroll 4
		for (int32 Piece = 0; Piece < NumPieces; ++Piece)
		{
			const int64 Offset = static_cast<int64>(Bin) * W + Piece * PieceLanes;
			FPiece LeftRe = {};
			FPiece LeftIm = {};
			FPiece RightRe = {};
			FPiece RightIm = {};
			int32 Slot = Newest;
			for (int32 Partition = 0; Partition < NumPartitions; ++Partition)
			{
				const int64 X = Slot * SlotStride + Offset;
				const int64 H = Partition * SlotStride + Offset;
				const FPiece Re = LoadPiece(XRe + X);
				const FPiece Im = LoadPiece(XIm + X);
				const FPiece HRe = LoadPiece(HLeftRe + H);
				const FPiece HIm = LoadPiece(HLeftIm + H);
				LeftRe = LeftRe + (Re * HRe - Im * HIm);
				LeftIm = LeftIm + (Re * HIm + Im * HRe);
				if (bRight)
				{
					const FPiece GRe = LoadPiece(HRightRe + H);
					const FPiece GIm = LoadPiece(HRightIm + H);
					RightRe = RightRe + (Re * GRe - Im * GIm);
					RightIm = RightIm + (Re * GIm + Im * GRe);
				}
				Slot = Slot == 0 ? NumPartitions - 1 : Slot - 1;
			}
			StorePiece(AccLeftRe + Offset, LeftRe);
			StorePiece(AccLeftIm + Offset, LeftIm);
			if (bRight)
			{
				StorePiece(AccRightRe + Offset, RightRe);
				StorePiece(AccRightIm + Offset, RightIm);
			}
		}
	}
}

void SumLanes(int32 NumBins, const float* AccRe, const float* AccIm, const float* Signs, float* SumRe, float* SumIm,
	float* SignedRe, float* SignedIm)
{
	constexpr int32 W = ConvolutionLanes;
	for (int32 Bin = 0; Bin < NumBins; ++Bin)
	{
		const float* Re = AccRe + static_cast<int64>(Bin) * W;
		const float* Im = AccIm + static_cast<int64>(Bin) * W;
		float PlainRe = 0.0f;
		float PlainIm = 0.0f;
		for (int32 Lane = 0; Lane < W; ++Lane)
		{
			PlainRe += Re[Lane];
			PlainIm += Im[Lane];
		}
		SumRe[Bin] += PlainRe;
		SumIm[Bin] += PlainIm;
		if (SignedRe != nullptr)
		{
			float TurnedRe = 0.0f;
			float TurnedIm = 0.0f;
			for (int32 Lane = 0; Lane < W; ++Lane)
			{
				TurnedRe += Signs[Lane] * Re[Lane];
				TurnedIm += Signs[Lane] * Im[Lane];
			}
			SignedRe[Bin] += TurnedRe;
			SignedIm[Bin] += TurnedIm;
		}
	}
}

void InverseStereo(int32 Size, const float* Cos, const float* Sin, const float* LRe, const float* LIm, const float* RRe,
	const float* RIm, float* Left, float* Right, float* Work)
{
	const int32 Half = Size / 2;
	// Z = L + i·R on the whole circle; bins past the middle are the conjugates of those below it.
	float* ZRe = Work;
	float* ZIm = Work + Size;
	for (int32 K = 0; K <= Half; ++K)
	{
		ZRe[K] = LRe[K] - RIm[K];
		ZIm[K] = LIm[K] + RRe[K];
	}
	for (int32 K = 1; K < Half; ++K)
	{
		ZRe[Size - K] = LRe[K] + RIm[K];
		ZIm[Size - K] = RRe[K] - LIm[K];
	}
	// The passes run in the rest of Work.
	float* Passes = Work + 2 * static_cast<int64>(Size);
	const FComplexSpan Out = StockhamFft<1, true>(Size, 1, Cos, Sin, FComplexSpan{ZRe, ZIm, 1}, Passes);
	for (int32 N = 0; N < Half; ++N)
	{
		Left[N] = Out.Re[Half + N];
		Right[N] = Out.Im[Half + N];
	}
}
