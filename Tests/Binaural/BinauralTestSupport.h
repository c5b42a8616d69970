// What the binaural tests share: random filters and signals, the plain convolution that the
// renderer is held against, and the KEMAR set loaded once.
#pragma once

#include "BinauralFilterDesign.h"
#include "HrtfSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace BinauralTest
{
	// The default SOFA set (MIT KEMAR) at 48 kHz, loaded by the first test that asks.
	inline const FHrtfSet& Kemar()
	{
		static const FHrtfSet Set = [] {
			FHrtfSet Loaded;
			std::string Error;
			EXPECT_TRUE(LoadSofaHrtfSet(DefaultSofaPath, 48000, Loaded, Error)) << Error;
			return Loaded;
		}();
		return Set;
	}

	inline std::vector<float> RandomSignal(std::size_t NumSamples, unsigned Seed)
	{
		std::mt19937 Random(Seed);
		std::uniform_real_distribution<float> Sample(-1.0f, 1.0f);
		std::vector<float> Signal(NumSamples);
		for (float& Value : Signal)
		{
			Value = Sample(Random);
		}
		return Signal;
	}

	inline FBinauralFilters RandomFilters(int32 Order, int32 NumTaps, unsigned Seed)
	{
		FBinauralFilters Filters;
		Filters.Order = Order;
		Filters.SampleRate = 48000;
		Filters.NumTaps = NumTaps;
		Filters.Taps = RandomSignal(static_cast<std::size_t>(2) * Filters.GetNumChannels() * NumTaps, Seed);
		for (float& Tap : Filters.Taps)
		{
			Tap /= static_cast<float>(NumTaps);
		}
		return Filters;
	}

	// Filters of a symmetric HRTF set: each channel's right filter its left one, negated for the
	// channels of negative index m (they change sign in the mirror y → −y).
	inline FBinauralFilters MirroredFilters(FBinauralFilters Filters)
	{
		for (int32 Channel = 0; Channel < Filters.GetNumChannels(); ++Channel)
		{
			const int32 Degree = static_cast<int32>(std::sqrt(static_cast<double>(Channel)));
			const float Sign = Channel - Degree * Degree - Degree < 0 ? -1.0f : 1.0f;
			float* Right = Filters.Taps.data() + (static_cast<std::size_t>(Filters.GetNumChannels()) + Channel) * Filters.NumTaps;
			const float* Left = Filters.GetFilter(0, Channel);
			for (int32 Tap = 0; Tap < Filters.NumTaps; ++Tap)
			{
				Right[Tap] = Sign * Left[Tap];
			}
		}
		return Filters;
	}

	// Ear signals of interleaved ambisonics by the convolution sum itself, in double:
	// [frame][ear], interleaved as the renderer writes them.
	inline std::vector<double> ConvolveDirectly(const FBinauralFilters& Filters, const std::vector<float>& Input)
	{
		const int32 NumChannels = Filters.GetNumChannels();
		const std::size_t NumFrames = Input.size() / NumChannels;
		std::vector<double> Output(2 * NumFrames, 0.0);
		for (int32 Ear = 0; Ear < 2; ++Ear)
		{
			for (int32 Channel = 0; Channel < NumChannels; ++Channel)
			{
				const float* Filter = Filters.GetFilter(Ear, Channel);
				for (std::size_t Frame = 0; Frame < NumFrames; ++Frame)
				{
					double Sum = 0.0;
					const std::size_t Taps = std::min<std::size_t>(Filters.NumTaps, Frame + 1);
					for (std::size_t Tap = 0; Tap < Taps; ++Tap)
					{
						Sum += static_cast<double>(Filter[Tap]) * Input[(Frame - Tap) * NumChannels + Channel];
					}
					Output[2 * Frame + Ear] += Sum;
				}
			}
		}
		return Output;
	}
}
