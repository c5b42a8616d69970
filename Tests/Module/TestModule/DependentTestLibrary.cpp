// A library that links the soundfield module but is no module itself: it has no
// InitializeModule of its own, only the one of the library it depends on.
#include "SoundFieldRenderingModule.h"

extern "C" VY_EXPORT bool DependentTestLibraryUsesTheModule()
{
	return CreateDefaultSourceAmbisonicsDecoder(nullptr) == nullptr;
}
