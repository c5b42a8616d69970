/*
 * Turns speaker distances into delays and gains, and applies them in place to interleaved blocks.
 * AlignSpeakerDistances computes one delay and one gain per speaker, and FSpeakerDelays is
 * constructed from that result. It keeps one contiguous line of past samples per speaker, with a
 * write position common to the lines. Process cuts a block into short passes; each pass appends
 * its frames to the lines, then reads them back delayed and scaled. When the lines are full, the
 * samples still needed move to the front.
 */
#include "SpeakerDistances.h"

#include "AmbisonicsNearField.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
	// Bounds the longest delay too, and with it the memory the delay lines take.
	constexpr double MaxDistance = 1000.0;

	FSpeakerAlignment Failed(std::string Error)
	{
		FSpeakerAlignment Alignment;
		Alignment.Error = std::move(Error);
		return Alignment;
	}
}

// The farthest speaker is the reference, with delay 0 and gain 1; nearer ones wait and are turned
// down. With speakers at 2 m and 4 m, the nearer gets gain 0.5 and a delay of 2 / SpeedOfSound ×
// SampleRate frames, rounded.
FSpeakerAlignment AlignSpeakerDistances(const std::vector<double>& Distances, double SampleRate)
{
	if (Distances.empty())
	{
		return Failed("no speaker distances");
	}
	if (!std::isfinite(SampleRate) || SampleRate <= 0.0)
	{
		return Failed("the sample rate must be above 0, not " + std::to_string(SampleRate));
	}
	for (size_t Speaker = 0; Speaker < Distances.size(); ++Speaker)
	{
		// A NaN distance fails both comparisons and is rejected here, before max_element could see
		// it.
		if (!(Distances[Speaker] > 0.0 && Distances[Speaker] <= MaxDistance))
		{
			return Failed("speaker " + std::to_string(Speaker + 1) + "'s distance must be above 0 and at most 1000 m, not "
				+ std::to_string(Distances[Speaker]));
		}
	}
	const double Farthest = *std::max_element(Distances.begin(), Distances.end());
	FSpeakerAlignment Alignment;
	for (const double Distance : Distances)
	{
		// Delays are whole frames, so rounding leaves each speaker at most half a frame off.
		Alignment.DelayFrames.push_back(
			static_cast<int32>(std::lround((Farthest - Distance) / SoundFieldRendering::SpeedOfSound * SampleRate)));
		Alignment.Gains.push_back(static_cast<float>(Distance / Farthest));
	}
	return Alignment;
}

namespace
{
	// Frames per pass: a pass copies its frames into the lines and back out of them while they
	// are in the nearest cache.
	constexpr int32 PassFrames = 64;
	// Frames written between moves of the held samples back to the lines' start: at least the
	// longest delay, so that a move costs at most a sample per sample written and never overlaps.
	constexpr int32 MinRoom = 1024;

	using FFourFloats = float __attribute__((vector_size(16)));
	using FTwoFloats = float __attribute__((vector_size(8)));

	// Copying through memcpy sets no alignment requirement, which matters because a delay can put
	// the read position at any float.
	template <typename V>
	[[gnu::always_inline]] inline V Load(const float* From)
	{
		V Value;
		std::memcpy(&Value, From, sizeof(V));
		return Value;
	}

	template <typename V>
	[[gnu::always_inline]] inline void Store(float* To, const V& Value)
	{
		std::memcpy(To, &Value, sizeof(V));
	}

	// Four rows of four become four columns.
	[[gnu::always_inline]] inline void Transpose(FFourFloats& A, FFourFloats& B, FFourFloats& C, FFourFloats& D)
	{
		// With rows a, b, c and d, AB0 is a0 b0 a1 b1 and CD0 is c0 d0 c1 d1; joining their first
		// halves gives the first column, a0 b0 c0 d0.
		const FFourFloats AB0 = __builtin_shufflevector(A, B, 0, 4, 1, 5);
		const FFourFloats AB1 = __builtin_shufflevector(A, B, 2, 6, 3, 7);
		const FFourFloats CD0 = __builtin_shufflevector(C, D, 0, 4, 1, 5);
		const FFourFloats CD1 = __builtin_shufflevector(C, D, 2, 6, 3, 7);
		A = __builtin_shufflevector(AB0, CD0, 0, 1, 4, 5);
		B = __builtin_shufflevector(AB0, CD0, 2, 3, 6, 7);
		C = __builtin_shufflevector(AB1, CD1, 0, 1, 4, 5);
		D = __builtin_shufflevector(AB1, CD1, 2, 3, 6, 7);
	}

	// One pass over Count frames (at most PassFrames) of an even number of speakers: the block's
	// frames into the lines at Write, four frames by four (or two) speakers at a time, then each
	// speaker's run Delays[s] frames earlier, times its gain, back into the block the same way.
	// Every output sample is one product, Gains[s] × the delayed sample, as in the plain loop.
	template <int32 NumSpeakers>
	void AlignPass(const float* Gains, const int32* Delays, float* Lines, int32 LineLength, int32 Write, float* Samples,
		int32 Count)
	{
		// Quads and at most one pair must cover the speakers: six are one quad plus the pair
		// starting at speaker 4.
		static_assert(NumSpeakers % 2 == 0);
		constexpr int32 NumQuads = NumSpeakers / 4;
		constexpr bool bPair = NumSpeakers % 4 == 2;
		constexpr int32 Pair = 4 * NumQuads;
		constexpr int32 S = NumSpeakers;
		// Frames that fill groups of four: a Count of 10 gives 8, and the scalar loops take the
		// last 2.
		const int32 Whole = Count & ~3;
		float* Into = Lines + Write;
		for (int32 Frame = 0; Frame < Whole; Frame += 4)
		{
			const float* Row = Samples + Frame * S;
			for (int32 Quad = 0; Quad < NumQuads; ++Quad)
			{
				const int32 First = 4 * Quad;
				FFourFloats A = Load<FFourFloats>(Row + First);
				FFourFloats B = Load<FFourFloats>(Row + S + First);
				FFourFloats C = Load<FFourFloats>(Row + 2 * S + First);
				FFourFloats D = Load<FFourFloats>(Row + 3 * S + First);
				Transpose(A, B, C, D);
				// After the transpose, each vector holds four successive frames of one speaker,
				// ready for that speaker's line.
				Store(Into + First * LineLength + Frame, A);
				Store(Into + (First + 1) * LineLength + Frame, B);
				Store(Into + (First + 2) * LineLength + Frame, C);
				Store(Into + (First + 3) * LineLength + Frame, D);
			}
			if constexpr (bPair)
			{
				const FTwoFloats A = Load<FTwoFloats>(Row + Pair);
				const FTwoFloats B = Load<FTwoFloats>(Row + S + Pair);
				const FTwoFloats C = Load<FTwoFloats>(Row + 2 * S + Pair);
				const FTwoFloats D = Load<FTwoFloats>(Row + 3 * S + Pair);
				// AB is a0 a1 b0 b1, so the even lanes of AB and CD are the pair's first speaker
				// over four frames and the odd lanes its second.
				const FFourFloats AB = __builtin_shufflevector(A, B, 0, 1, 2, 3);
				const FFourFloats CD = __builtin_shufflevector(C, D, 0, 1, 2, 3);
				Store(Into + Pair * LineLength + Frame, FFourFloats(__builtin_shufflevector(AB, CD, 0, 2, 4, 6)));
				Store(Into + (Pair + 1) * LineLength + Frame, FFourFloats(__builtin_shufflevector(AB, CD, 1, 3, 5, 7)));
			}
		}
		for (int32 Frame = Whole; Frame < Count; ++Frame)
		{
			for (int32 Speaker = 0; Speaker < S; ++Speaker)
			{
				Into[Speaker * LineLength + Frame] = Samples[Frame * S + Speaker];
			}
		}

		// The whole pass is in the lines before reading starts. A speaker with delay 0 can
		// therefore read this pass's own samples, and overwriting Samples loses no input.
		FFourFloats Gain[S];
		const float* From[S];
		for (int32 Speaker = 0; Speaker < S; ++Speaker)
		{
			const float Value = Gains[Speaker];
			Gain[Speaker] = FFourFloats{Value, Value, Value, Value};
			// Points up to the longest delay before the write position; Write being at least
			// MaxDelay keeps it inside the speaker's own line.
			From[Speaker] = Into + Speaker * LineLength - Delays[Speaker];
		}
		for (int32 Frame = 0; Frame < Whole; Frame += 4)
		{
			float* Row = Samples + Frame * S;
			for (int32 Quad = 0; Quad < NumQuads; ++Quad)
			{
				const int32 First = 4 * Quad;
				FFourFloats A = Gain[First] * Load<FFourFloats>(From[First] + Frame);
				FFourFloats B = Gain[First + 1] * Load<FFourFloats>(From[First + 1] + Frame);
				FFourFloats C = Gain[First + 2] * Load<FFourFloats>(From[First + 2] + Frame);
				FFourFloats D = Gain[First + 3] * Load<FFourFloats>(From[First + 3] + Frame);
				Transpose(A, B, C, D);
				Store(Row + First, A);
				Store(Row + S + First, B);
				Store(Row + 2 * S + First, C);
				Store(Row + 3 * S + First, D);
			}
			if constexpr (bPair)
			{
				const FFourFloats A = Gain[Pair] * Load<FFourFloats>(From[Pair] + Frame);
				const FFourFloats B = Gain[Pair + 1] * Load<FFourFloats>(From[Pair + 1] + Frame);
				// Low holds frames 0 and 1 as a0 b0 a1 b1, High frames 2 and 3; each half is one
				// frame's pair of samples.
				const FFourFloats Low = __builtin_shufflevector(A, B, 0, 4, 1, 5);
				const FFourFloats High = __builtin_shufflevector(A, B, 2, 6, 3, 7);
				Store(Row + Pair, FTwoFloats(__builtin_shufflevector(Low, Low, 0, 1)));
				Store(Row + S + Pair, FTwoFloats(__builtin_shufflevector(Low, Low, 2, 3)));
				Store(Row + 2 * S + Pair, FTwoFloats(__builtin_shufflevector(High, High, 0, 1)));
				Store(Row + 3 * S + Pair, FTwoFloats(__builtin_shufflevector(High, High, 2, 3)));
			}
		}
		for (int32 Frame = Whole; Frame < Count; ++Frame)
		{
			for (int32 Speaker = 0; Speaker < S; ++Speaker)
			{
				Samples[Frame * S + Speaker] = Gains[Speaker] * From[Speaker][Frame];
			}
		}
	}

	// The same pass for any number of speakers, a sample at a time.
	void AlignAnyPass(int32 NumSpeakers, const float* Gains, const int32* Delays, float* Lines, int32 LineLength, int32 Write,
		float* Samples, int32 Count)
	{
		float* Into = Lines + Write;
		for (int32 Frame = 0; Frame < Count; ++Frame)
		{
			for (int32 Speaker = 0; Speaker < NumSpeakers; ++Speaker)
			{
				Into[Speaker * LineLength + Frame] = Samples[Frame * NumSpeakers + Speaker];
			}
		}
		// Reading waits until the first loop has stored every frame, for the same reason as in
		// AlignPass.
		for (int32 Speaker = 0; Speaker < NumSpeakers; ++Speaker)
		{
			const float Gain = Gains[Speaker];
			const float* From = Into + Speaker * LineLength - Delays[Speaker];
			for (int32 Frame = 0; Frame < Count; ++Frame)
			{
				Samples[Frame * NumSpeakers + Speaker] = Gain * From[Frame];
			}
		}
	}

	// Common even speaker counts get a pass with the count fixed at compile time; others, such as
	// 5 or 14, take the generic loop. Both multiply the same delayed sample by the same gain.
	void Align(int32 NumSpeakers, const float* Gains, const int32* Delays, float* Lines, int32 LineLength, int32 Write,
		float* Samples, int32 Count)
	{
		const auto Run = [&]<int32 N>() { AlignPass<N>(Gains, Delays, Lines, LineLength, Write, Samples, Count); };
		switch (NumSpeakers)
		{
		case 2: Run.operator()<2>(); break;
		case 4: Run.operator()<4>(); break;
		case 6: Run.operator()<6>(); break;
		case 8: Run.operator()<8>(); break;
		case 10: Run.operator()<10>(); break;
		case 12: Run.operator()<12>(); break;
		case 16: Run.operator()<16>(); break;
		default: AlignAnyPass(NumSpeakers, Gains, Delays, Lines, LineLength, Write, Samples, Count); break;
		}
	}
}

FSpeakerDelays::FSpeakerDelays(const FSpeakerAlignment& Alignment)
{
	if (!Alignment.IsValid())
	{
		return;
	}
	Gains = Alignment.Gains;
	Delays = Alignment.DelayFrames;
	MaxDelay = *std::max_element(Delays.begin(), Delays.end());
	// The history plus room for new frames: a MaxDelay of 100 gives 100 + 1024 = 1124, one of 3000
	// gives 3000 + 3000 = 6000.
	LineLength = MaxDelay + std::max(MinRoom, MaxDelay);
	// Starting after MaxDelay zeros makes the first delayed reads return silence.
	Write = MaxDelay;
	Lines.assign(static_cast<size_t>(LineLength) * static_cast<size_t>(GetNumSpeakers()), 0.0f);
}

// Clearing the first MaxDelay samples of each line is enough: with Write back at MaxDelay,
// anything beyond is overwritten before it is read.
void FSpeakerDelays::Reset()
{
	Write = MaxDelay;
	for (int32 Speaker = 0; Speaker < GetNumSpeakers(); ++Speaker)
	{
		std::fill_n(Lines.data() + static_cast<size_t>(Speaker) * static_cast<size_t>(LineLength), MaxDelay, 0.0f);
	}
}

// Works in place on blocks of any length. The delayed samples carry over between calls in the
// lines, so splitting a stream differently does not change the output.
void FSpeakerDelays::Process(float* Samples, int32 NumFrames)
{
	const int32 NumSpeakers = GetNumSpeakers();
	if (NumSpeakers == 0)
	{
		return;
	}
	while (NumFrames > 0)
	{
		if (Write == LineLength)
		{
			// The held samples back to the lines' start: the room after them is at least
			// MaxDelay, so the two do not overlap.
			for (int32 Speaker = 0; Speaker < NumSpeakers; ++Speaker)
			{
				float* Line = Lines.data() + static_cast<size_t>(Speaker) * static_cast<size_t>(LineLength);
				// With MaxDelay 100 and LineLength 1124, samples 1024 to 1123 move to 0 to 99.
				std::memcpy(Line, Line + LineLength - MaxDelay, sizeof(float) * static_cast<size_t>(MaxDelay));
			}
			Write = MaxDelay;
		}
		// The move above leaves Write below LineLength, so Count is at least 1 and the loop
		// advances. A block of 100 frames with room to spare runs as passes of 64 and 36.
		const int32 Count = std::min({NumFrames, PassFrames, LineLength - Write});
		Align(NumSpeakers, Gains.data(), Delays.data(), Lines.data(), LineLength, Write, Samples, Count);
		Write += Count;
		Samples += static_cast<size_t>(Count) * static_cast<size_t>(NumSpeakers);
		NumFrames -= Count;
	}
}
