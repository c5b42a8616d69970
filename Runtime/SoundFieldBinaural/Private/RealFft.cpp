/*
 * Wraps a pair of KissFFT states, one per direction, that Prepare creates together and Release
 * frees together, so either both exist or neither does.
 */
#include "RealFft.h"

#include <kiss_fftr.h>

static_assert(sizeof(kiss_fft_cpx) == sizeof(std::complex<float>), "bins are handed to KissFFT in place");

FRealFft::~FRealFft()
{
	Release();
}

void FRealFft::Release()
{
	kiss_fftr_free(ForwardState);
	kiss_fftr_free(InverseState);
	ForwardState = nullptr;
	InverseState = nullptr;
	Size = 0;
}

bool FRealFft::Prepare(int32 InSize)
{
	// Lets Prepare be called again for another size; after a failure the object holds no states
	// and Size is 0.
	Release();
	if (InSize <= 0 || InSize % 2 != 0)
	{
		return false;
	}
	ForwardState = kiss_fftr_alloc(InSize, 0, nullptr, nullptr);
	InverseState = kiss_fftr_alloc(InSize, 1, nullptr, nullptr);
	if (ForwardState == nullptr || InverseState == nullptr)
	{
		// One of the two may have been allocated.
		Release();
		return false;
	}
	Size = InSize;
	return true;
}

void FRealFft::Forward(const float* In, std::complex<float>* Out) const
{
	kiss_fftr(ForwardState, In, reinterpret_cast<kiss_fft_cpx*>(Out));
}

void FRealFft::Inverse(const std::complex<float>* In, float* Out) const
{
	kiss_fftri(InverseState, reinterpret_cast<const kiss_fft_cpx*>(In), Out);
}
