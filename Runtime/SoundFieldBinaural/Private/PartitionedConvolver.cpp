/*
 * Turns one partition of input per call into one partition for each ear, working in the frequency
 * domain. Prepare sizes every buffer and must succeed first, then LoadFilters stores the filter
 * spectra. For each partition the caller fills the input halves and calls Process, which pushes
 * their spectra into a ring of past spectra and lets AccumulateSet sum ring times filters for one
 * filter set. Bins and Time are scratch shared by LoadFilters, Process and AccumulateSet, so these
 * calls must not overlap.
 */
#include "PartitionedConvolver.h"

#include <algorithm>
#include <cstring>

// The AVX2 clone is picked by an ifunc resolver while the library is relocated; under
// ThreadSanitizer that resolver runs instrumented before the sanitizer is set up and crashes,
// so sanitizer builds take the baseline alone (the results are the same: nothing is fused).
#if defined(__SANITIZE_THREAD__)
#define SFR_CONVOLVER_CLONES
#else
#define SFR_CONVOLVER_CLONES __attribute__((target_clones("avx2", "default")))
#endif

namespace
{
	// Sum += X × H for both ears, on split real and imaginary parts. Built for AVX2 beside the
	// baseline, the one picked at load from what the CPU offers.
	SFR_CONVOLVER_CLONES void MultiplyAccumulate(const float* __restrict XRe,
		const float* __restrict XIm, const float* __restrict LeftRe, const float* __restrict LeftIm,
		const float* __restrict RightRe, const float* __restrict RightIm, float* __restrict SumLeftRe,
		float* __restrict SumLeftIm, float* __restrict SumRightRe, float* __restrict SumRightIm, int32 NumBins)
	{
		// The __restrict qualifiers promise that the sums overlap neither the spectra nor each
		// other; a caller that broke this would get undefined results.
		for (int32 Bin = 0; Bin < NumBins; ++Bin)
		{
			// A complex product written out: (1 + 2i)(3 + 4i) adds 3 - 8 = -5 to the real sum and
			// 4 + 6 = 10 to the imaginary one.
			SumLeftRe[Bin] += XRe[Bin] * LeftRe[Bin] - XIm[Bin] * LeftIm[Bin];
			SumLeftIm[Bin] += XRe[Bin] * LeftIm[Bin] + XIm[Bin] * LeftRe[Bin];
			SumRightRe[Bin] += XRe[Bin] * RightRe[Bin] - XIm[Bin] * RightIm[Bin];
			SumRightIm[Bin] += XRe[Bin] * RightIm[Bin] + XIm[Bin] * RightRe[Bin];
		}
	}
}

bool FPartitionedConvolver::Prepare(int32 InNumInputs, int32 InPartitionFrames, int32 MaxTaps)
{
	// The transform is prepared last, once the limits have held, so 2P is at most 16384.
	if (InNumInputs < 1 || InNumInputs > 36 || InPartitionFrames < 16 || InPartitionFrames > 8192
		|| InPartitionFrames % 2 != 0 || MaxTaps < 1 || !Fft.Prepare(2 * InPartitionFrames))
	{
		NumInputs = 0;
		PartitionFrames = 0;
		return false;
	}
	NumInputs = InNumInputs;
	PartitionFrames = InPartitionFrames;
	// Rounds up: 300 taps in partitions of 128 give (300 + 127) / 128 = 3 partitions, and
	// GetMaxTaps then reports 384.
	NumPartitions = (MaxTaps + PartitionFrames - 1) / PartitionFrames;
	NumBins = PartitionFrames + 1;
	const std::size_t SpectraSize = static_cast<std::size_t>(NumInputs) * NumPartitions * NumBins;
	InputTime.assign(static_cast<std::size_t>(NumInputs) * 2 * PartitionFrames, 0.0f);
	DelayLineRe.assign(SpectraSize, 0.0f);
	DelayLineIm.assign(SpectraSize, 0.0f);
	for (int32 Set = 0; Set < 2; ++Set)
	{
		// Twice SpectraSize because a set holds both ears. All zero, so Process gives silence
		// until filters are loaded.
		FilterRe[Set].assign(2 * SpectraSize, 0.0f);
		FilterIm[Set].assign(2 * SpectraSize, 0.0f);
	}
	SumRe.assign(2 * static_cast<std::size_t>(NumBins), 0.0f);
	SumIm.assign(2 * static_cast<std::size_t>(NumBins), 0.0f);
	Bins.assign(NumBins, {});
	Time.assign(2 * static_cast<std::size_t>(PartitionFrames), 0.0f);
	Fading.assign(2 * static_cast<std::size_t>(PartitionFrames), 0.0f);
	Newest = 0;
	ActiveSet = 0;
	bCrossfadePending = false;
	return true;
}

void FPartitionedConvolver::LoadFilters(const FBinauralFilters& Filters, bool bCrossfade)
{
	// A crossfade writes the spare set, leaving the one Process still needs for the fade-out
	// untouched.
	const int32 Set = bCrossfade ? 1 - ActiveSet : ActiveSet;
	// The inverse transform returns 2P times its input; scaling the taps once here saves a pass
	// over every output block.
	const float Scale = 1.0f / static_cast<float>(2 * PartitionFrames);
	for (int32 Ear = 0; Ear < 2; ++Ear)
	{
		for (int32 Input = 0; Input < NumInputs; ++Input)
		{
			const float* Taps = Filters.GetFilter(Ear, Input);
			for (int32 Partition = 0; Partition < NumPartitions; ++Partition)
			{
				const int32 First = Partition * PartitionFrames;
				// With 300 taps and P = 128 the counts are 128, 128 and 44. Partitions past the
				// end get 0 and are stored as zeros, which wipes what a longer earlier filter left
				// there.
				const int32 Count = std::clamp(Filters.NumTaps - First, 0, PartitionFrames);
				// The upper half must stay zero: P taps against 2P input frames confine the
				// circular wrap to the first half of the result.
				std::fill(Time.begin(), Time.end(), 0.0f);
				for (int32 Tap = 0; Tap < Count; ++Tap)
				{
					Time[Tap] = Taps[First + Tap] * Scale;
				}
				Fft.Forward(Time.data(), Bins.data());
				const std::size_t Offset = ((static_cast<std::size_t>(Ear) * NumPartitions + Partition) * NumInputs + Input) * NumBins;
				for (int32 Bin = 0; Bin < NumBins; ++Bin)
				{
					FilterRe[Set][Offset + Bin] = Bins[Bin].real();
					FilterIm[Set][Offset + Bin] = Bins[Bin].imag();
				}
			}
		}
	}
	// A load without crossfade also cancels a crossfade still waiting.
	bCrossfadePending = bCrossfade;
}

void FPartitionedConvolver::AccumulateSet(int32 Set, float* OutLeft, float* OutRight)
{
	std::fill(SumRe.begin(), SumRe.end(), 0.0f);
	std::fill(SumIm.begin(), SumIm.end(), 0.0f);
	for (int32 Partition = 0; Partition < NumPartitions; ++Partition)
	{
		// Filter partition k meets the input from k calls ago. With 3 partitions and Newest = 1
		// the slots are 1, 0, 2; adding NumPartitions keeps the remainder from going negative.
		const int32 Slot = (Newest - Partition + NumPartitions) % NumPartitions;
		for (int32 Input = 0; Input < NumInputs; ++Input)
		{
			const std::size_t Spectrum = (static_cast<std::size_t>(Input) * NumPartitions + Slot) * NumBins;
			const std::size_t Left = (static_cast<std::size_t>(Partition) * NumInputs + Input) * NumBins;
			const std::size_t Right = Left + static_cast<std::size_t>(NumPartitions) * NumInputs * NumBins;
			MultiplyAccumulate(&DelayLineRe[Spectrum], &DelayLineIm[Spectrum], &FilterRe[Set][Left], &FilterIm[Set][Left],
				&FilterRe[Set][Right], &FilterIm[Set][Right], &SumRe[0], &SumIm[0], &SumRe[NumBins], &SumIm[NumBins],
				NumBins);
		}
	}
	float* Outputs[2] = {OutLeft, OutRight};
	for (int32 Ear = 0; Ear < 2; ++Ear)
	{
		for (int32 Bin = 0; Bin < NumBins; ++Bin)
		{
			Bins[Bin] = {SumRe[Ear * NumBins + Bin], SumIm[Ear * NumBins + Bin]};
		}
		Fft.Inverse(Bins.data(), Time.data());
		// Overlap-save: the first half holds the circular wrap, the second the output.
		std::memcpy(Outputs[Ear], Time.data() + PartitionFrames, sizeof(float) * PartitionFrames);
	}
}

void FPartitionedConvolver::Process(float* OutLeft, float* OutRight)
{
	// Advancing first makes the oldest spectrum the one overwritten below.
	Newest = (Newest + 1) % NumPartitions;
	for (int32 Input = 0; Input < NumInputs; ++Input)
	{
		float* History = InputTime.data() + static_cast<std::size_t>(Input) * 2 * PartitionFrames;
		Fft.Forward(History, Bins.data());
		const std::size_t Spectrum = (static_cast<std::size_t>(Input) * NumPartitions + Newest) * NumBins;
		for (int32 Bin = 0; Bin < NumBins; ++Bin)
		{
			DelayLineRe[Spectrum + Bin] = Bins[Bin].real();
			DelayLineIm[Spectrum + Bin] = Bins[Bin].imag();
		}
		// The current partition becomes the previous one for the next call, so this must follow
		// the transform. The current half is not cleared: the caller has to fill it each time.
		std::memcpy(History, History + PartitionFrames, sizeof(float) * PartitionFrames);
	}

	if (!bCrossfadePending)
	{
		AccumulateSet(ActiveSet, OutLeft, OutRight);
		return;
	}
	// A linear crossfade over the partition from the outgoing set to the incoming one.
	AccumulateSet(ActiveSet, Fading.data(), Fading.data() + PartitionFrames);
	// Both sets run over the same delay line, so the incoming one already has the full input
	// history and needs no warm-up.
	ActiveSet = 1 - ActiveSet;
	bCrossfadePending = false;
	AccumulateSet(ActiveSet, OutLeft, OutRight);
	for (int32 Frame = 0; Frame < PartitionFrames; ++Frame)
	{
		// With P = 128 the weight runs from 1/128 to exactly 1, so the last frame is purely the
		// new set and the next partition continues from it without a step.
		const float In = static_cast<float>(Frame + 1) / static_cast<float>(PartitionFrames);
		OutLeft[Frame] = Fading[Frame] * (1.0f - In) + OutLeft[Frame] * In;
		OutRight[Frame] = Fading[PartitionFrames + Frame] * (1.0f - In) + OutRight[Frame] * In;
	}
}

// Newest can stay where it is because all slots are equally zero; a waiting crossfade survives
// too.
void FPartitionedConvolver::Reset()
{
	std::fill(InputTime.begin(), InputTime.end(), 0.0f);
	std::fill(DelayLineRe.begin(), DelayLineRe.end(), 0.0f);
	std::fill(DelayLineIm.begin(), DelayLineIm.end(), 0.0f);
}
