// The kernels for AVX-512 Foundation with its vector-length extension (the 256- and 128-bit
// forms of its instructions, their 32 registers, masks and broadcasts), built with
// -mavx512f -mavx512vl -mavx2 -mfma (the module's CMakeLists.txt) and run only on processors
// that have them.
#if defined(__x86_64__)
#if !defined(__AVX512F__) || !defined(__AVX512VL__) || !defined(__AVX2__) || !defined(__FMA__)
#error "KernelsAvx512.cpp needs -mavx512f -mavx512vl -mavx2 -mfma"
#endif
#define SFR_KERNEL_LEVEL Avx512
#include "KernelLevelBody.inl"
#endif
