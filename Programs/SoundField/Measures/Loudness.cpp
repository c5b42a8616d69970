/*
 * Converts amplitudes to decibels and wraps a libebur128 state that gathers integrated loudness.
 * The constructor gives each channel its weight before audio arrives, AddFrames feeds interleaved
 * frames in the same speaker order, and the loudness can then be read from what has been gathered.
 */
#include "Loudness.h"

#include "AmbisonicsFormat.h"
#include "ProgramError.h"

#include <ebur128.h>

#include <cmath>
#include <limits>

namespace
{
	constexpr int32 LowFrequencyChannel = SoundFieldRendering::LowFrequencyChannelId;

	// The BS.1770-4 weight of a speaker, as the libebur128 channel that carries it.
	int ChannelWeightOf(const FSpeakerPositionInfo& Speaker)
	{
		if (Speaker.Channel == LowFrequencyChannel)
		{
			return EBUR128_UNUSED;
		}
		// The double fmod brings negative azimuths into 0 to 360, and the minimum folds left onto
		// right: −110 becomes 250, then 110 from ahead, which is a side speaker; −30 becomes 330,
		// then 30, which is not.
		const double Azimuth = std::fmod(std::fmod(static_cast<double>(Speaker.Azimuth), 360.0) + 360.0, 360.0);
		const double FromAhead = std::min(Azimuth, 360.0 - Azimuth);
		const bool bSide = FromAhead >= 60.0 && FromAhead <= 120.0 && std::fabs(Speaker.Elevation) < 30.0f;
		return bSide ? EBUR128_Mp090 : EBUR128_Mp000;
	}
}

double AmplitudeToDecibels(double Amplitude)
{
	return Amplitude > 0.0 ? 20.0 * std::log10(Amplitude) : -std::numeric_limits<double>::infinity();
}

FLoudnessMeter::FLoudnessMeter(const TArray<FSpeakerPositionInfo>& Speakers, int32 SampleRate)
	: State(ebur128_init(static_cast<unsigned>(Speakers.Num()), static_cast<unsigned long>(SampleRate), EBUR128_MODE_I))
{
	if (State == nullptr)
	{
		throw FProgramError("cannot measure the loudness of " + std::to_string(Speakers.Num()) + " channels at "
			+ std::to_string(SampleRate) + " Hz");
	}
	for (int32 Speaker = 0; Speaker < Speakers.Num(); ++Speaker)
	{
		// Each channel is set because libebur128's default map goes by channel index, not by where
		// this layout puts its speakers.
		ebur128_set_channel(State, static_cast<unsigned>(Speaker), ChannelWeightOf(Speakers[Speaker]));
	}
}

FLoudnessMeter::~FLoudnessMeter()
{
	ebur128_destroy(&State);
}

void FLoudnessMeter::AddFrames(const float* Frames, int64 NumFrames)
{
	if (NumFrames > 0)
	{
		ebur128_add_frames_float(State, Frames, static_cast<std::size_t>(NumFrames));
	}
}

double FLoudnessMeter::GetIntegratedLoudness() const
{
	// Starts at −∞ so that a call that fails without writing a result still reads as silence.
	double Loudness = -std::numeric_limits<double>::infinity();
	ebur128_loudness_global(State, &Loudness);
	return Loudness;
}
