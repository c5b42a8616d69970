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
