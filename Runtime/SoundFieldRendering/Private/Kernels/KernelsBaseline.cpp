// The kernels at the processor's baseline (SSE2 on x86-64), built with the module's own flags.
// Their 4-lane double vectors are wider than the baseline's registers; they stay inside this
// file, so the note that such vectors pass differently between functions does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
#define SFR_KERNEL_LEVEL Baseline
#include "KernelLevelBody.inl"
