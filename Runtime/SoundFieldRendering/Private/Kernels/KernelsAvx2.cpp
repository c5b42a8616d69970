// The kernels for AVX2 with FMA, built with -mavx2 -mfma (the module's CMakeLists.txt) and run
// only on processors that have both.
#if defined(__x86_64__)
#if !defined(__AVX2__) || !defined(__FMA__)
#error "KernelsAvx2.cpp needs -mavx2 -mfma"
#endif
#define SFR_KERNEL_LEVEL Avx2
#include "KernelLevelBody.inl"
#endif
