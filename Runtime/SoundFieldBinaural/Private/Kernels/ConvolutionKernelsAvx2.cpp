// The convolver's kernels for AVX2, built with -mavx2 -mfma (CMakeLists.txt; nothing is fused:
// -ffp-contract=off) and run only where the module's kernel level is AVX2 or above.
#if defined(__x86_64__)
#define SFR_CONVOLUTION_LEVEL Avx2
#include "ConvolutionKernelBody.inl"
#endif
