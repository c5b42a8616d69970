// The AVX-512 kernels cut for cores that run 512-bit operations whole (SFR_KERNEL_FULL_WIDTH):
// the same instructions and flags as KernelsAvx512.cpp, chosen at load where the vector-width
// calibration finds them as fast as 256-bit ones.
#if defined(__x86_64__)
#if !defined(__AVX512F__) || !defined(__AVX512VL__) || !defined(__AVX2__) || !defined(__FMA__)
#error "KernelsAvx512FullWidth.cpp needs -mavx512f -mavx512vl -mavx2 -mfma"
#endif
#define SFR_KERNEL_LEVEL Avx512FullWidth
#define SFR_KERNEL_FULL_WIDTH 1
#include "KernelLevelBody.inl"
#endif
