// Real FFT of one even size through KissFFT: forward gives Size/2 + 1 bins, inverse takes them
// back unscaled (Size times the input).
#pragma once

#include "CoreTypes.h"

#include <complex>

struct kiss_fftr_state;

class FRealFft
{
public:
	FRealFft() = default;
	~FRealFft();
	FRealFft(const FRealFft&) = delete;
	FRealFft& operator=(const FRealFft&) = delete;

	// Allocates; false for a size that is not even and positive.
	bool Prepare(int32 Size);
	int32 GetSize() const { return Size; }

	// Neither allocates, locks nor blocks: fit for the audio thread once prepared.
	void Forward(const float* In, std::complex<float>* Out) const;
	void Inverse(const std::complex<float>* In, float* Out) const;

private:
	void Release();

	int32 Size = 0;
	kiss_fftr_state* ForwardState = nullptr;
	kiss_fftr_state* InverseState = nullptr;
};
