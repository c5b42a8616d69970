// The convolver's kernels for AVX-512, built with -mavx512f -mavx512vl -mavx2 -mfma
// (CMakeLists.txt) and run where the module's kernel level is either AVX-512 cut: a lane vector
// is one register.
#if defined(__x86_64__)
#define SFR_CONVOLUTION_LEVEL Avx512
#include "ConvolutionKernelBody.inl"
#endif
