#include "SpeakerDistances.h"

#include "AmbisonicsNearField.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
	constexpr double MaxDistance = 1000.0;

	FSpeakerAlignment Failed(std::string Error)
	{
		FSpeakerAlignment Alignment;
		Alignment.Error = std::move(Error);
		return Alignment;
	}
}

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
		Alignment.DelayFrames.push_back(
			static_cast<int32>(std::lround((Farthest - Distance) / SoundFieldRendering::SpeedOfSound * SampleRate)));
		Alignment.Gains.push_back(static_cast<float>(Distance / Farthest));
	}
	return Alignment;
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
	// The held frames, then a stage of twice as many.
	Line.assign(static_cast<size_t>(3 * MaxDelay * GetNumSpeakers()), 0.0f);
}

void FSpeakerDelays::Reset()
{
	std::fill(Line.data(), Line.data() + MaxDelay * GetNumSpeakers(), 0.0f);
}

namespace
{
	// Frames Last − 1 down to First of Samples: each speaker's sample Delays[s] frames earlier
	// in Source, times its gain. Source may be Samples itself: going down, every frame read is
	// below the ones written. The speaker count known at compile time keeps the delays and
	// gains in registers.
	template <int32 NumSpeakers>
	void AlignFrames(const float* Gains, const int32* Delays, const float* Source, float* Samples, int32 First, int32 Last,
		int32 SourceShift)
	{
		float Gain[NumSpeakers];
		int32 Shift[NumSpeakers];
		for (int32 Speaker = 0; Speaker < NumSpeakers; ++Speaker)
		{
			Gain[Speaker] = Gains[Speaker];
			Shift[Speaker] = (SourceShift - Delays[Speaker]) * NumSpeakers + Speaker;
		}
		for (int32 Frame = Last - 1; Frame >= First; --Frame)
		{
			const float* From = Source + Frame * NumSpeakers;
			float* To = Samples + Frame * NumSpeakers;
			for (int32 Speaker = 0; Speaker < NumSpeakers; ++Speaker)
			{
				To[Speaker] = Gain[Speaker] * From[Shift[Speaker]];
			}
		}
	}

	void AlignAnyFrames(int32 NumSpeakers, const float* Gains, const int32* Delays, const float* Source, float* Samples,
		int32 First, int32 Last, int32 SourceShift)
	{
		for (int32 Frame = Last - 1; Frame >= First; --Frame)
		{
			const float* From = Source + Frame * NumSpeakers;
			float* To = Samples + Frame * NumSpeakers;
			for (int32 Speaker = 0; Speaker < NumSpeakers; ++Speaker)
			{
				To[Speaker] = Gains[Speaker] * From[(SourceShift - Delays[Speaker]) * NumSpeakers + Speaker];
			}
		}
	}

	void Align(int32 NumSpeakers, const float* Gains, const int32* Delays, const float* Source, float* Samples, int32 First,
		int32 Last, int32 SourceShift)
	{
		const auto Run = [&]<int32 Count>() { AlignFrames<Count>(Gains, Delays, Source, Samples, First, Last, SourceShift); };
		switch (NumSpeakers)
		{
		case 2: Run.operator()<2>(); break;
		case 4: Run.operator()<4>(); break;
		case 6: Run.operator()<6>(); break;
		case 8: Run.operator()<8>(); break;
		case 10: Run.operator()<10>(); break;
		case 12: Run.operator()<12>(); break;
		case 16: Run.operator()<16>(); break;
		default: AlignAnyFrames(NumSpeakers, Gains, Delays, Source, Samples, First, Last, SourceShift); break;
		}
	}
}

void FSpeakerDelays::Process(float* Samples, int32 NumFrames)
{
	const int32 NumSpeakers = GetNumSpeakers();
	if (NumSpeakers == 0 || NumFrames <= 0)
	{
		return;
	}
	// Stage: the MaxDelay frames before the block, then the block's first min(MaxDelay, NumFrames)
	// frames: everything the block's first MaxDelay frames read. The frames after those read the
	// block itself, in place.
	if (MaxDelay == 0)
	{
		Align(NumSpeakers, Gains.data(), Delays.data(), Samples, Samples, 0, NumFrames, 0);
		return;
	}
	const int32 Head = std::min(MaxDelay, NumFrames);
	const size_t Row = sizeof(float) * static_cast<size_t>(NumSpeakers);
	float* Held = Line.data();
	float* Stage = Held + MaxDelay * NumSpeakers;
	std::memcpy(Stage, Held, Row * static_cast<size_t>(MaxDelay));
	std::memcpy(Stage + MaxDelay * NumSpeakers, Samples, Row * static_cast<size_t>(Head));
	// The next block's held frames: the last MaxDelay of held frames and block together.
	if (NumFrames >= MaxDelay)
	{
		std::memcpy(Held, Samples + (NumFrames - MaxDelay) * NumSpeakers, Row * static_cast<size_t>(MaxDelay));
	}
	else
	{
		std::memcpy(Held, Stage + NumFrames * NumSpeakers, Row * static_cast<size_t>(MaxDelay));
	}
	Align(NumSpeakers, Gains.data(), Delays.data(), Samples, Samples, Head, NumFrames, 0);
	Align(NumSpeakers, Gains.data(), Delays.data(), Stage, Samples, 0, Head, MaxDelay);
}
