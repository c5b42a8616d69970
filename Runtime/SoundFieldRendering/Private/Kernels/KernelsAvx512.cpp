// The kernels for AVX-512 Foundation, built with -mavx512f -mavx2 -mfma (the module's
// CMakeLists.txt) and run only on processors that have them.
#if defined(__x86_64__)
#if !defined(__AVX512F__) || !defined(__AVX2__) || !defined(__FMA__)
#error "KernelsAvx512.cpp needs -mavx512f -mavx2 -mfma"
#endif
#define SFR_KERNEL_LEVEL Avx512
#include "KernelLevelBody.inl"
#endif
