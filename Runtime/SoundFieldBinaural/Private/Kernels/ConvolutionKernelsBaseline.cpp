// The convolver's kernels at the processor's baseline (SSE2 on x86-64), built with the
// library's own flags.
#define SFR_CONVOLUTION_LEVEL Baseline
#include "ConvolutionKernelBody.inl"
