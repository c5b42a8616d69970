// The kernels of one instruction-set level: included by Kernels<Level>.cpp, which defines
// SFR_KERNEL_LEVEL, the name of that level's namespace, and is compiled with the level's target
// flags. Everything here except the level's table has internal linkage: a function with
// external linkage built for one instruction set could be merged by the linker with another
// level's copy and run on a processor that lacks it. For the same reason the kernel sources
// include no header that defines inline functions.
#include "KernelTable.h"

namespace SoundFieldRendering::Kernels::SFR_KERNEL_LEVEL
{
	namespace
	{
#include "VectorTypes.inl"

#include "EncodeMixKernel.inl"

#include "DecodeKernel.inl"

#include "SevenOneKernel.inl"

#include "FoaRotationKernel.inl"

#include "EveryOrderRotationKernel.inl"

#include "FilterLanesKernel.inl"

#include "SourceMixKernel.inl"
	}

	const FKernelTable Table = {
		&EncodeMix,
		&DirectDecode,
		&AddToSevenOne,
		&SevenOneSteady,
		&SevenOneGliding,
		&FoaRotate,
		&FoaRotateGliding,
		&AmbisonicsRotate,
		&AmbisonicsRotateGliding,
		&AmbisonicsMultiply,
		&AmbisonicsTurnRows,
		&AmbisonicsTurnColumns,
		&FilterLanes,
		&FrameWeights,
		&SourceMix,
	};
}
