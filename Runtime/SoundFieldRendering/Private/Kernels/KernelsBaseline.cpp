// The kernels at the processor's baseline (SSE2 on x86-64), built with the module's own flags.
#define SFR_KERNEL_LEVEL Baseline
#include "KernelLevelBody.inl"
