/*
 * Convolves blocks of interleaved channels with one filter per channel and ear, in the frequency
 * domain. Prepare sizes the buffers and must succeed before anything else is called. LoadFilters
 * then writes filter spectra, TakeFrames fills the newer half of InputTime, and Process turns that
 * history into the newest delay-line slot, from which AccumulateSet forms both outputs.
 * LoadFilters and Process share the scratch buffer Work and the set indices without a lock, so
 * calls on one object must not overlap.
 */
#include "PartitionedConvolver.h"

#include "AmbisonicsFormat.h"
#include "Kernels/ConvolutionKernelTable.h"
#include "Kernels/TwiddleTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
	constexpr int32 W = ConvolutionLanes;

	int32 LargestPowerOfTwoUpTo(int32 Value)
	{
		int32 Power = 1;
		while (2 * Power <= Value)
		{
			Power *= 2;
		}
		return Power;
	}

	// The sign of ACN channel Channel in the mirror y → −y: −1 where its index m is negative.
	float MirrorSign(int32 Channel)
	{
		// ACN numbers a channel Degree² + Degree + m, so the subtraction leaves m: channel 1 gives
		// 1 − 1 − 1 = −1 and is negated, channel 3 gives +1 and keeps its sign.
		const int32 Degree = SoundFieldRendering::DegreeOfChannel(Channel);
		return Channel - Degree * Degree - Degree < 0 ? -1.0f : 1.0f;
	}

	// Whether each channel's right filter is its left one times the channel's mirror sign within
	// a millionth of the largest tap.
	bool IsSymmetric(const FBinauralFilters& Filters)
	{
		float Largest = 0.0f;
		for (const float Tap : Filters.Taps)
		{
			Largest = std::max(Largest, std::abs(Tap));
		}
		// The bound is relative to the largest tap of either ear: a peak of 0.5 allows a
		// difference of 5e-7. All-zero filters give a bound of 0 and still count as symmetric,
		// since 0 ≤ 0.
		const double Bound = 1.0e-6 * Largest;
		for (int32 Channel = 0; Channel < Filters.GetNumChannels(); ++Channel)
		{
			const float* Left = Filters.GetFilter(0, Channel);
			const float* Right = Filters.GetFilter(1, Channel);
			const float Sign = MirrorSign(Channel);
			for (int32 Tap = 0; Tap < Filters.NumTaps; ++Tap)
			{
				// Written as a negated ≤ so that a NaN tap, for which the comparison is false,
				// makes the filters count as asymmetric.
				if (!(std::abs(static_cast<double>(Right[Tap]) - Sign * static_cast<double>(Left[Tap])) <= Bound))
				{
					return false;
				}
			}
		}
		return true;
	}
}

bool FPartitionedConvolver::Prepare(int32 InNumInputs, int32 InPartitionFrames, int32 MaxTaps)
{
	// A rejected call leaves the buffers alone but zeroes NumInputs and PartitionFrames, so
	// GetMaxTaps() reports 0 as well.
	if (InNumInputs < 1 || InNumInputs > SoundFieldRendering::MaxAmbisonicChannels || InPartitionFrames < 16 || InPartitionFrames > 8192
		|| InPartitionFrames % 2 != 0 || MaxTaps < 1)
	{
		NumInputs = 0;
		PartitionFrames = 0;
		return false;
	}
	NumInputs = InNumInputs;
	NumGroups = (NumInputs + W - 1) / W;
	// P can be smaller than requested, so callers must size their blocks by GetPartitionFrames():
	// 480 becomes 256, and 1000 taps then need (1000 + 255) / 256 = 4 partitions.
	PartitionFrames = LargestPowerOfTwoUpTo(InPartitionFrames);
	NumPartitions = (MaxTaps + PartitionFrames - 1) / PartitionFrames;
	NumBins = PartitionFrames + 1;
	SlotStride = static_cast<int64>(NumBins) * W;
	MakeTwiddleTable(2 * PartitionFrames, Cos, Sin);
	Signs.assign(static_cast<std::size_t>(NumGroups) * W, 0.0f);
	for (int32 Input = 0; Input < NumInputs; ++Input)
	{
		Signs[Input] = MirrorSign(Input);
	}
	const std::size_t SpectraSize = static_cast<std::size_t>(NumGroups) * NumPartitions * SlotStride;
	InputTime.assign(static_cast<std::size_t>(NumGroups) * 2 * PartitionFrames * W, 0.0f);
	DelayLineRe.assign(SpectraSize, 0.0f);
	DelayLineIm.assign(SpectraSize, 0.0f);
	for (int32 Set = 0; Set < 2; ++Set)
	{
		// The factor 2 holds both ears. Zero spectra mean that Process gives silence until filters
		// are loaded.
		FilterRe[Set].assign(2 * SpectraSize, 0.0f);
		FilterIm[Set].assign(2 * SpectraSize, 0.0f);
		bSymmetric[Set] = false;
	}
	Accumulated.assign(4 * static_cast<std::size_t>(SlotStride), 0.0f);
	Sums.assign(4 * static_cast<std::size_t>(NumBins), 0.0f);
	// The forward transform's passes (4 × P lane elements) or the inverse's (6 × 2P floats).
	Work.assign(std::max<std::size_t>(4 * static_cast<std::size_t>(PartitionFrames) * W, 12 * static_cast<std::size_t>(PartitionFrames)), 0.0f);
	FilterTime.assign(2 * static_cast<std::size_t>(PartitionFrames) * W, 0.0f);
	Fading.assign(2 * static_cast<std::size_t>(PartitionFrames), 0.0f);
	Newest = 0;
	ActiveSet = 0;
	bCrossfadePending = false;
	return true;
}

// Finds where the partitions of one ear and group begin; the caller adds Partition × SlotStride.
// With two groups, ear 1 of group 0 starts 2 × NumPartitions × SlotStride floats in.
float* FPartitionedConvolver::FilterSpectrum(int32 Set, int32 Ear, int32 Group, bool bImaginary)
{
	std::vector<float>& Spectra = bImaginary ? FilterIm[Set] : FilterRe[Set];
	return Spectra.data() + (static_cast<std::size_t>(Ear) * NumGroups + Group) * NumPartitions * SlotStride;
}

void FPartitionedConvolver::LoadFilters(const FBinauralFilters& Filters, bool bCrossfade)
{
	const FConvolutionKernelTable& Kernels = GetConvolutionKernels();
	// A second crossfaded load before the next Process overwrites the waiting set; a load without
	// crossfade drops the waiting one, because bCrossfadePending is cleared below.
	const int32 Set = bCrossfade ? 1 - ActiveSet : ActiveSet;
	const bool bShared = IsSymmetric(Filters);
	// InverseStereo returns 2P times the true inverse. Scaling the filters once here (1/512 for P
	// = 256) spares Process a scaling pass.
	const float Scale = 1.0f / static_cast<float>(2 * PartitionFrames);
	// A shared set writes only ear 0. Whatever ear 1 held before stays there, unread, because
	// AccumulateSet passes null for it.
	for (int32 Ear = 0; Ear < (bShared ? 1 : 2); ++Ear)
	{
		for (int32 Group = 0; Group < NumGroups; ++Group)
		{
			for (int32 Partition = 0; Partition < NumPartitions; ++Partition)
			{
				const int32 First = Partition * PartitionFrames;
				// With P = 256 and 300 taps the counts are 256, 44, then 0. The empty partitions
				// are still transformed, so that zeros replace the spectra of an earlier, longer
				// filter.
				const int32 Count = std::clamp(Filters.NumTaps - First, 0, PartitionFrames);
				// Clears all 2P elements, though at most P are filled: the zero second half is
				// what makes the last P samples of the circular convolution equal to the linear
				// one.
				std::fill(FilterTime.begin(), FilterTime.end(), 0.0f);
				for (int32 Lane = 0; Lane < W && Group * W + Lane < NumInputs; ++Lane)
				{
					const int32 Channel = Group * W + Lane;
					const float* Taps = Filters.GetFilter(Ear, Channel) + First;
					const float* Mirror = Filters.GetFilter(1, Channel) + First;
					const double Sign = MirrorSign(Channel);
					for (int32 Tap = 0; Tap < Count; ++Tap)
					{
						// Shared: the mean of the left filter and the mirrored right one.
						const double Value = bShared ? 0.5 * (static_cast<double>(Taps[Tap]) + Sign * Mirror[Tap]) : Taps[Tap];
						FilterTime[static_cast<std::size_t>(Tap) * W + Lane] = static_cast<float>(Value) * Scale;
					}
				}
				const int64 Offset = Partition * SlotStride;
				Kernels.ForwardLanes(2 * PartitionFrames, Cos.data(), Sin.data(), FilterTime.data(),
					FilterSpectrum(Set, Ear, Group, false) + Offset, FilterSpectrum(Set, Ear, Group, true) + Offset,
					Work.data());
			}
		}
	}
	bSymmetric[Set] = bShared;
	bCrossfadePending = bCrossfade;
}

void FPartitionedConvolver::TakeFrames(const float* Frames, int32 FirstFrame, int32 NumFrames)
{
	for (int32 Group = 0; Group < NumGroups; ++Group)
	{
		// With 20 inputs the second group copies 4 lanes; its other 12 keep the zeros from
		// Prepare.
		const int32 NumLanes = std::min(W, NumInputs - Group * W);
		float* Current = InputTime.data() + (static_cast<std::size_t>(Group) * 2 * PartitionFrames + PartitionFrames + FirstFrame) * W;
		const float* Source = Frames + Group * W;
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			std::memcpy(Current + static_cast<std::size_t>(Frame) * W, Source + static_cast<std::size_t>(Frame) * NumInputs,
				sizeof(float) * NumLanes);
		}
	}
}

void FPartitionedConvolver::AccumulateSet(int32 Set, float* OutLeft, float* OutRight)
{
	const FConvolutionKernelTable& Kernels = GetConvolutionKernels();
	// SumLanes adds to its outputs across groups, so they must start at zero; Accumulated needs no
	// clearing because each group overwrites it.
	std::fill(Sums.begin(), Sums.end(), 0.0f);
	float* LeftRe = Sums.data();
	float* LeftIm = LeftRe + NumBins;
	float* RightRe = LeftIm + NumBins;
	float* RightIm = RightRe + NumBins;
	float* AccLeftRe = Accumulated.data();
	float* AccLeftIm = AccLeftRe + SlotStride;
	float* AccRightRe = AccLeftIm + SlotStride;
	float* AccRightIm = AccRightRe + SlotStride;
	const bool bShared = bSymmetric[Set];
	for (int32 Group = 0; Group < NumGroups; ++Group)
	{
		const std::size_t Spectra = static_cast<std::size_t>(Group) * NumPartitions * SlotStride;
		Kernels.MultiplyAccumulateLanes(NumBins, NumPartitions, Newest, SlotStride, DelayLineRe.data() + Spectra,
			DelayLineIm.data() + Spectra, FilterSpectrum(Set, 0, Group, false), FilterSpectrum(Set, 0, Group, true),
			bShared ? nullptr : FilterSpectrum(Set, 1, Group, false), bShared ? nullptr : FilterSpectrum(Set, 1, Group, true),
			AccLeftRe, AccLeftIm, AccRightRe, AccRightIm);
		if (bShared)
		{
			// One pass gives both ears: lanes of 3 with sign +1 and 1 with sign −1 sum to 4 on the
			// left and 2 on the right.
			Kernels.SumLanes(NumBins, AccLeftRe, AccLeftIm, Signs.data() + Group * W, LeftRe, LeftIm, RightRe, RightIm);
		}
		else
		{
			Kernels.SumLanes(NumBins, AccLeftRe, AccLeftIm, nullptr, LeftRe, LeftIm, nullptr, nullptr);
			Kernels.SumLanes(NumBins, AccRightRe, AccRightIm, nullptr, RightRe, RightIm, nullptr, nullptr);
		}
	}
	Kernels.InverseStereo(2 * PartitionFrames, Cos.data(), Sin.data(), LeftRe, LeftIm, RightRe, RightIm, OutLeft, OutRight,
		Work.data());
}

void FPartitionedConvolver::Process(float* OutLeft, float* OutRight)
{
	const FConvolutionKernelTable& Kernels = GetConvolutionKernels();
	// Advancing first makes the new spectra overwrite the oldest slot, which no partition needs
	// any more.
	Newest = (Newest + 1) % NumPartitions;
	for (int32 Group = 0; Group < NumGroups; ++Group)
	{
		float* History = InputTime.data() + static_cast<std::size_t>(Group) * 2 * PartitionFrames * W;
		const std::size_t Spectrum = (static_cast<std::size_t>(Group) * NumPartitions + Newest) * SlotStride;
		Kernels.ForwardLanes(2 * PartitionFrames, Cos.data(), Sin.data(), History, DelayLineRe.data() + Spectrum,
			DelayLineIm.data() + Spectrum, Work.data());
		// Must follow the transform: the current partition becomes the previous one. The second
		// half is not cleared, so frames that TakeFrames does not refill before the next call
		// would be heard again.
		std::memcpy(History, History + static_cast<std::size_t>(PartitionFrames) * W, sizeof(float) * PartitionFrames * W);
	}

	if (!bCrossfadePending)
	{
		AccumulateSet(ActiveSet, OutLeft, OutRight);
		return;
	}
	// A linear crossfade over the partition from the outgoing set to the incoming one.
	AccumulateSet(ActiveSet, Fading.data(), Fading.data() + PartitionFrames);
	// Both sets read the same delay line, so the incoming one already has its full input history.
	// The partition costs a second accumulation and inverse transform.
	ActiveSet = 1 - ActiveSet;
	bCrossfadePending = false;
	AccumulateSet(ActiveSet, OutLeft, OutRight);
	for (int32 Frame = 0; Frame < PartitionFrames; ++Frame)
	{
		// The weight runs from 1/P to exactly 1, so the last frame is wholly the new set's and
		// joins the next partition without a step.
		const float In = static_cast<float>(Frame + 1) / static_cast<float>(PartitionFrames);
		OutLeft[Frame] = Fading[Frame] * (1.0f - In) + OutLeft[Frame] * In;
		OutRight[Frame] = Fading[PartitionFrames + Frame] * (1.0f - In) + OutRight[Frame] * In;
	}
}

// Newest can stay where it is, since all slots are now equal. A pending crossfade also stays and
// runs at the next Process.
void FPartitionedConvolver::Reset()
{
	std::fill(InputTime.begin(), InputTime.end(), 0.0f);
	std::fill(DelayLineRe.begin(), DelayLineRe.end(), 0.0f);
	std::fill(DelayLineIm.begin(), DelayLineIm.end(), 0.0f);
}
