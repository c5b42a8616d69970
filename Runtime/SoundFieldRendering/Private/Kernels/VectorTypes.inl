// The kernels' vocabulary: vectors of 4, 8 or 16 floats (the compiler's generic vectors, so
// one source serves every level), unaligned loads and stores, and the widest vector the level
// being compiled offers. SFR_KERNEL_MAX_LANES overrides that width: the kernel tests build the
// 16-lane code for AVX2 with it, so its cuts and loops run on machines without AVX-512.

#if defined(SFR_KERNEL_MAX_LANES)
constexpr int32 MaxLanes = SFR_KERNEL_MAX_LANES;
#elif defined(__AVX512F__)
constexpr int32 MaxLanes = 16;
#elif defined(__AVX__)
constexpr int32 MaxLanes = 8;
#else
constexpr int32 MaxLanes = 4;
#endif

// Whether the level is cut for cores that run its widest operations whole
// (SFR_KERNEL_FULL_WIDTH, KernelsAvx512FullWidth.cpp) rather than as two halves.
#if defined(SFR_KERNEL_FULL_WIDTH)
constexpr bool bFullWidthCuts = SFR_KERNEL_FULL_WIDTH != 0;
#else
constexpr bool bFullWidthCuts = false;
#endif

// For the small steps of a kernel's inner loop, whose vectors must stay in registers.
#define SFR_KERNEL_INLINE inline __attribute__((always_inline))

// Vector registers a kernel may fill with accumulators, leaving room for its operands.
constexpr int32 AccumulatorBudget = MaxLanes >= 16 ? 24 : 12; // AVX-512 has 32 registers, the others 16

template <int32 Lanes>
struct TFloatVector;
template <>
struct TFloatVector<4>
{
	typedef float Type __attribute__((vector_size(16)));
};
template <>
struct TFloatVector<8>
{
	typedef float Type __attribute__((vector_size(32)));
};
template <>
struct TFloatVector<16>
{
	typedef float Type __attribute__((vector_size(64)));
};

template <int32 Lanes>
using TVec = typename TFloatVector<Lanes>::Type;

template <typename V>
V LoadVector(const float* Source)
{
	V Value;
	__builtin_memcpy(&Value, Source, sizeof(Value));
	return Value;
}

template <typename V>
void StoreVector(float* Destination, const V& Value)
{
	__builtin_memcpy(Destination, &Value, sizeof(Value));
}

// Vectors of 2, 4 or 8 doubles for the decode and rotation kernels, which sum in double, and
// floats of the same lane counts (2 floats: 8 bytes) to convert to and from. The widest double
// vector has half the lanes of the widest float vector.
constexpr int32 MaxDoubleLanes = MaxLanes / 2;

template <>
struct TFloatVector<2>
{
	typedef float Type __attribute__((vector_size(8)));
};

template <int32 Lanes>
struct TDoubleVector;
template <>
struct TDoubleVector<2>
{
	typedef double Type __attribute__((vector_size(16)));
};
template <>
struct TDoubleVector<4>
{
	typedef double Type __attribute__((vector_size(32)));
};
template <>
struct TDoubleVector<8>
{
	typedef double Type __attribute__((vector_size(64)));
};

template <int32 Lanes>
using TDVec = typename TDoubleVector<Lanes>::Type;

template <typename V>
V LoadVector(const double* Source)
{
	V Value;
	__builtin_memcpy(&Value, Source, sizeof(Value));
	return Value;
}

template <typename V>
void StoreVector(double* Destination, const V& Value)
{
	__builtin_memcpy(Destination, &Value, sizeof(Value));
}

// Makes the compiler take the bytes at Address as unknown from here on. A kernel that stages
// widened samples in a buffer, to broadcast each from memory, calls it after staging: otherwise
// the compiler forwards the staged vectors in registers and splits them lane by lane with
// shuffles.
SFR_KERNEL_INLINE void KeepInMemory(const void* Address)
{
	asm volatile("" : : "r"(Address) : "memory");
}

// The low Lanes lanes of a wider vector, and a vector in the low lanes of a wider one (its
// other lanes unspecified): register views, no instruction.
template <int32 Lanes, typename VWide>
SFR_KERNEL_INLINE auto LowLanes(const VWide& Wide)
{
	if constexpr (sizeof(VWide) == Lanes * sizeof(Wide[0]))
	{
		return Wide;
	}
	else if constexpr (Lanes == 2)
	{
		return __builtin_shufflevector(Wide, Wide, 0, 1);
	}
	else if constexpr (Lanes == 4)
	{
		return __builtin_shufflevector(Wide, Wide, 0, 1, 2, 3);
	}
	else
	{
		static_assert(Lanes == 8);
		return __builtin_shufflevector(Wide, Wide, 0, 1, 2, 3, 4, 5, 6, 7);
	}
}

// The first Count lanes from Source, the others 0 (Count from 1 to the lane count). With AVX-512
// one masked load, which touches no memory outside the mask; elsewhere the compiler joins the
// pieces in registers.
template <typename V, int32 Count>
SFR_KERNEL_INLINE V LoadPartial(const float* Source)
{
#if defined(__AVX512VL__) && !defined(__clang__)
	constexpr unsigned char Mask = static_cast<unsigned char>((1u << Count) - 1);
	if constexpr (sizeof(V) == 32 && Count < 8)
	{
		return __builtin_ia32_loadups256_mask(Source, V{}, Mask);
	}
	else if constexpr (sizeof(V) == 16 && Count < 4)
	{
		return __builtin_ia32_loadups128_mask(Source, V{}, Mask);
	}
#endif
	V Value = {};
	__builtin_memcpy(&Value, Source, Count * sizeof(float));
	return Value;
}

template <int32 Count, typename V>
SFR_KERNEL_INLINE void StorePartial(float* Destination, const V& Value)
{
#if defined(__AVX512VL__) && !defined(__clang__)
	constexpr unsigned char Mask = static_cast<unsigned char>((1u << Count) - 1);
	if constexpr (sizeof(V) == 32 && Count < 8)
	{
		return __builtin_ia32_storeups256_mask(Destination, Value, Mask);
	}
	else if constexpr (sizeof(V) == 16 && Count < 4)
	{
		return __builtin_ia32_storeups128_mask(Destination, Value, Mask);
	}
#endif
	__builtin_memcpy(Destination, &Value, Count * sizeof(float));
}

// Every lane *Source. Built as a vector of equal elements, which the compiler broadcasts from
// memory (or folds into the instruction that uses it as an embedded broadcast).
template <int32 Lanes>
SFR_KERNEL_INLINE TDVec<Lanes> SplatFrom(const double* Source)
{
	const double Value = *Source;
	if constexpr (Lanes == 2)
	{
		return TDVec<2>{Value, Value};
	}
	else if constexpr (Lanes == 4)
	{
		return TDVec<4>{Value, Value, Value, Value};
	}
	else
	{
		static_assert(Lanes == 8);
		return TDVec<8>{Value, Value, Value, Value, Value, Value, Value, Value};
	}
}

template <int32 Lanes>
SFR_KERNEL_INLINE TVec<Lanes> SplatFloat(float Value)
{
	if constexpr (Lanes == 2)
	{
		return TVec<2>{Value, Value};
	}
	else if constexpr (Lanes == 4)
	{
		return TVec<4>{Value, Value, Value, Value};
	}
	else if constexpr (Lanes == 8)
	{
		return TVec<8>{Value, Value, Value, Value, Value, Value, Value, Value};
	}
	else
	{
		static_assert(Lanes == 16);
		return TVec<16>{Value, Value, Value, Value, Value, Value, Value, Value, Value, Value, Value, Value, Value,
			Value, Value, Value};
	}
}

// The halves of a vector and back, for widths the level has no instruction for.
template <typename VHalf, typename V>
VHalf HalfOf(const V& Value, int32 Half)
{
	VHalf Result;
	__builtin_memcpy(&Result, reinterpret_cast<const char*>(&Value) + Half * sizeof(VHalf), sizeof(VHalf));
	return Result;
}

template <typename V, typename VHalf>
V Join(const VHalf& Low, const VHalf& High)
{
	V Result;
	__builtin_memcpy(&Result, &Low, sizeof(VHalf));
	__builtin_memcpy(reinterpret_cast<char*>(&Result) + sizeof(VHalf), &High, sizeof(VHalf));
	return Result;
}

// Each float widened to double: exact.
template <int32 Lanes>
TDVec<Lanes> ToDouble(const TVec<Lanes>& Value)
{
#if defined(__clang__)
	// clang widens with the generic conversion (it has no builtins for these instructions).
	if constexpr (Lanes == 4 || Lanes == 8)
	{
		return __builtin_convertvector(Value, TDVec<Lanes>);
	}
#else
#if defined(__AVX512F__)
	if constexpr (Lanes == 8)
	{
		return __builtin_ia32_cvtps2pd512_mask(Value, TDVec<8>{}, static_cast<unsigned char>(-1), 4);
	}
#endif
#if defined(__AVX__)
	if constexpr (Lanes == 4)
	{
		return __builtin_ia32_cvtps2pd256(Value);
	}
#endif
#endif
	if constexpr (Lanes == 2)
	{
		return __builtin_convertvector(Value, TDVec<2>);
	}
	else
	{
		constexpr int32 Half = Lanes / 2;
		return Join<TDVec<Lanes>>(ToDouble<Half>(HalfOf<TVec<Half>>(Value, 0)), ToDouble<Half>(HalfOf<TVec<Half>>(Value, 1)));
	}
}

// The first two floats of Value widened: one conversion at every x86-64 level, where a vector of
// two floats would be widened one float at a time and the halves joined.
SFR_KERNEL_INLINE TDVec<2> LowPairToDouble(const TVec<4>& Value)
{
#if defined(__SSE2__) && !defined(__clang__)
	return __builtin_ia32_cvtps2pd(Value);
#else
	return __builtin_convertvector(LowLanes<2>(Value), TDVec<2>);
#endif
}

// Each double rounded to float (to nearest, ties to even, as a scalar conversion rounds).
template <int32 Lanes>
TVec<Lanes> ToFloat(const TDVec<Lanes>& Value)
{
#if defined(__AVX512F__)
	if constexpr (Lanes == 8)
	{
		return __builtin_ia32_cvtpd2ps512_mask(Value, TVec<8>{}, static_cast<unsigned char>(-1), 4);
	}
#endif
#if defined(__AVX__)
	if constexpr (Lanes == 4)
	{
		return __builtin_ia32_cvtpd2ps256(Value);
	}
#endif
	if constexpr (Lanes == 2)
	{
		return __builtin_convertvector(Value, TVec<2>);
	}
	else
	{
		constexpr int32 Half = Lanes / 2;
		return Join<TVec<Lanes>>(ToFloat<Half>(HalfOf<TDVec<Half>>(Value, 0)), ToFloat<Half>(HalfOf<TDVec<Half>>(Value, 1)));
	}
}

// Each double rounded to float and widened again: the per-block rounding of a sum that goes on
// in double.
template <int32 Lanes>
TDVec<Lanes> RoundToFloat(const TDVec<Lanes>& Value)
{
	return ToDouble<Lanes>(ToFloat<Lanes>(Value));
}

// Sum + A·B where every product A·B is exact: A and B hold floats widened to double (24-bit
// significands, whose product fits double's 53 bits, and exponents whose product double holds).
// Then a fused multiply-add, rounding once, gives the bits of the separate multiply and add,
// which round the product not at all and the sum once; levels without FMA take that form.
// Never for products that round.
template <int32 Lanes>
TDVec<Lanes> AddExactProduct(const TDVec<Lanes>& Sum, const TDVec<Lanes>& A, const TDVec<Lanes>& B)
{
#if defined(__AVX512F__)
	if constexpr (Lanes == 8)
	{
		return __builtin_ia32_vfmaddpd512_mask(A, B, Sum, static_cast<unsigned char>(-1), 4);
	}
#endif
#if defined(__FMA__)
	if constexpr (Lanes == 4)
	{
		return __builtin_ia32_vfmaddpd256(A, B, Sum);
	}
	else if constexpr (Lanes == 2)
	{
		return __builtin_ia32_vfmaddpd(A, B, Sum);
	}
	else
	{
		constexpr int32 Half = Lanes / 2;
		using VHalf = TDVec<Half>;
		return Join<TDVec<Lanes>>(
			AddExactProduct<Half>(HalfOf<VHalf>(Sum, 0), HalfOf<VHalf>(A, 0), HalfOf<VHalf>(B, 0)),
			AddExactProduct<Half>(HalfOf<VHalf>(Sum, 1), HalfOf<VHalf>(A, 1), HalfOf<VHalf>(B, 1)));
	}
#else
	return Sum + A * B;
#endif
}
