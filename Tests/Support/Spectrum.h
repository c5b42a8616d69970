// What a signal holds above a frequency, for tests that look for content where none should be: a
// radix-2 FFT in double under a sin⁶ window, smooth to its fifth derivative at its ends: its
// leakage falls by 42 dB an octave, so a sine 3 kHz off leaks nothing the tests could see.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace TestSupport
{
	// In-place iterative radix-2 FFT; Values.size() is a power of two.
	inline void Fft(std::vector<std::complex<double>>& Values)
	{
		const size_t Count = Values.size();
		for (size_t I = 1, J = 0; I < Count; ++I)
		{
			size_t Bit = Count >> 1;
			for (; J & Bit; Bit >>= 1)
			{
				J ^= Bit;
			}
			J ^= Bit;
			if (I < J)
			{
				std::swap(Values[I], Values[J]);
			}
		}
		for (size_t Length = 2; Length <= Count; Length <<= 1)
		{
			std::vector<std::complex<double>> Twiddles(Length / 2);
			for (size_t K = 0; K < Length / 2; ++K)
			{
				Twiddles[K] = std::polar(1.0, -2.0 * std::numbers::pi * double(K) / double(Length));
			}
			for (size_t First = 0; First < Count; First += Length)
			{
				for (size_t K = 0; K < Length / 2; ++K)
				{
					const std::complex<double>& W = Twiddles[K];
					const std::complex<double> A = Values[First + K], B = Values[First + K + Length / 2] * W;
					Values[First + K] = A + B;
					Values[First + K + Length / 2] = A - B;
				}
			}
		}
	}

	// The peak, in time, of what lies at or above FromHz in NumFrames samples Stride apart
	// (Samples[0], Samples[Stride], …), NumFrames a power of two: the samples under the window,
	// every bin below FromHz (and its mirror) cleared, transformed back.
	inline double PeakAbove(const float* Samples, size_t NumFrames, size_t Stride, double SampleRate, double FromHz)
	{
		std::vector<std::complex<double>> Values(NumFrames);
		for (size_t Frame = 0; Frame < NumFrames; ++Frame)
		{
			const double Sine = std::sin(std::numbers::pi * double(Frame) / double(NumFrames));
			const double Window = Sine * Sine * Sine * Sine * Sine * Sine;
			Values[Frame] = Window * double(Samples[Frame * Stride]);
		}
		Fft(Values);
		const size_t FirstBin = size_t(std::ceil(FromHz * double(NumFrames) / SampleRate));
		for (size_t Bin = 0; Bin < FirstBin; ++Bin)
		{
			Values[Bin] = 0.0;
			if (Bin > 0)
			{
				Values[NumFrames - Bin] = 0.0;
			}
		}
		// The inverse as the forward transform of the conjugate.
		for (std::complex<double>& Value : Values)
		{
			Value = std::conj(Value);
		}
		Fft(Values);
		double Peak = 0.0;
		for (const std::complex<double>& Value : Values)
		{
			Peak = std::max(Peak, std::abs(Value) / double(NumFrames));
		}
		return Peak;
	}
}
