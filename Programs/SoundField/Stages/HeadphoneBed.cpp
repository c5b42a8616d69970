/*
 * Supplies what the encoder leaves out of a speaker bed heard on headphones, and measures how loud
 * each channel then comes out. The constructor finds the centre and low-frequency channels and
 * computes the centre's gains once. For each block the centre is added to the already encoded
 * packet, while the low-frequency channel becomes a separate stereo signal that bypasses the
 * soundfield. The measuring function drives the same encoder and centre step, followed by a
 * binaural stage, to derive one gain per channel.
 */
#include "HeadphoneBed.h"

#include "AmbisonicsFormat.h"
#include "BinauralStage.h"
#include "DirectionConventions.h"
#include "HrtfSet.h"
#include "ProgramError.h"
#include "SphericalHarmonicCalculator.h"

#include <cmath>
#include <numbers>

namespace
{
	constexpr float MinusThreeDecibels = 0.70710677f; // √½ into each ear: the channel's power in the two

	// Frames of each measuring block: an impulse's response with the renderer's latency fits in
	// two.
	constexpr int32 ResponseFrames = 8192;

	// Gives the index of the first speaker with this channel id, which is also its place within an
	// interleaved frame, or -1 when the layout has none.
	int32 FindChannel(const FSpeakerLayout& Layout, int32 ChannelId)
	{
		for (int32 Index = 0; Index < Layout.Speakers.Num(); ++Index)
		{
			if (Layout.Speakers[Index].Channel == ChannelId)
			{
				return Index;
			}
		}
		return -1;
	}

	// The energy of both ears' measured responses from the set's direction nearest the speaker.
	double ReferenceEnergy(const FHrtfSet& Set, const FSpeakerPositionInfo& Position)
	{
		const double Radians = std::numbers::pi / 180.0;
		// Speakers count azimuth clockwise, the set counter-clockwise.
		const FCounterClockwiseDegrees Speaker = ToCounterClockwise(FClockwiseDegrees{Position.Azimuth, Position.Elevation});
		// A unit vector towards the speaker. Its dot product with another unit vector is the
		// cosine of the angle between them, so the largest product marks the nearest direction,
		// with no trouble where azimuth wraps at 360°.
		const double Want[3] = {std::cos(Speaker.Elevation * Radians) * std::cos(Speaker.Azimuth * Radians),
			std::cos(Speaker.Elevation * Radians) * std::sin(Speaker.Azimuth * Radians), std::sin(Speaker.Elevation * Radians)};
		int32 Nearest = 0;
		// Below any cosine, so the first direction is always taken; later ones must be strictly
		// closer, and a tie keeps the earlier.
		double Closest = -2.0;
		for (int32 Direction = 0; Direction < Set.GetNumDirections(); ++Direction)
		{
			const FCounterClockwiseDegrees& D = Set.Directions[static_cast<size_t>(Direction)];
			const double Cosine = std::cos(D.Elevation * Radians) * std::cos(D.Azimuth * Radians) * Want[0]
				+ std::cos(D.Elevation * Radians) * std::sin(D.Azimuth * Radians) * Want[1] + std::sin(D.Elevation * Radians) * Want[2];
			if (Cosine > Closest)
			{
				Closest = Cosine;
				Nearest = Direction;
			}
		}
		double Energy = 0.0;
		for (int32 Ear = 0; Ear < 2; ++Ear)
		{
			const float* Taps = Set.GetImpulseResponse(Nearest, Ear);
			for (int32 Tap = 0; Tap < Set.NumTaps; ++Tap)
			{
				Energy += static_cast<double>(Taps[Tap]) * Taps[Tap];
			}
		}
		return Energy;
	}
}

FHeadphoneBed::FHeadphoneBed(const FSpeakerLayout& InputLayout, int32 Order, EHeadphoneLowFrequency LowFrequency)
	: NumInputChannels(InputLayout.Speakers.Num()), LowFrequencyChoice(LowFrequency)
{
	// The encoder takes a lone centre into the soundfield itself.
	if (NumInputChannels > 1)
	{
		// Stays -1 for a single-channel layout, which makes AddCentre do nothing; otherwise a lone
		// centre would enter the field twice.
		CentreChannel = FindChannel(InputLayout, SoundFieldRendering::FrontCentreChannelId);
	}
	if (CentreChannel >= 0)
	{
		// The gains count azimuth counter-clockwise, in radians formed in double.
		const FSpeakerPositionInfo& Position = InputLayout.Speakers[CentreChannel];
		const FCounterClockwiseDegrees Centre = ToCounterClockwise(FClockwiseDegrees{Position.Azimuth, Position.Elevation});
		// One gain per ambisonic channel, (Order + 1)² of them: 16 at order 3.
		CentreGains.resize(static_cast<size_t>(SoundFieldRendering::NumChannelsOfOrder(Order)));
		FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(Order,
			static_cast<float>(Centre.Azimuth * std::numbers::pi / 180.0),
			static_cast<float>(Centre.Elevation * std::numbers::pi / 180.0), CentreGains.data());
	}
	LowFrequencyChannel = FindChannel(InputLayout, SoundFieldRendering::LowFrequencyChannelId);
	if (LowFrequencyChannel >= 0)
	{
		Note = LowFrequency == EHeadphoneLowFrequency::Mix
			? "note: 'binaural' has no speaker for LFE: it goes at -3 dB into each ear (--lfe drop leaves it out)"
			: "note: 'binaural' leaves LFE out (--lfe drop)";
	}
}

// Call it after Encode on the same input, since it adds to what the packet already holds.
void FHeadphoneBed::AddCentre(const AlignedFloatBuffer& Input, FAmbisonicsSoundfieldBuffer& InOutPacket) const
{
	if (CentreChannel < 0 || NumInputChannels < 1)
	{
		return;
	}
	const int32 NumFrames = Input.Num() / NumInputChannels;
	const int32 NumChannels = InOutPacket.NumChannels;
	float* Field = InOutPacket.AudioBuffer.GetData();
	// Stops at the shorter of input and packet, so a partial frame at the end of the field is not
	// touched. With 4 channels and 4096 samples the last frame written is 1023.
	for (int32 Frame = 0; Frame < NumFrames && (Frame + 1) * NumChannels <= InOutPacket.AudioBuffer.Num(); ++Frame)
	{
		const float Sample = Input[Frame * NumInputChannels + CentreChannel];
		// Packet channels beyond the stage's order have no gain and keep their encoded value.
		for (int32 Channel = 0; Channel < NumChannels && Channel < static_cast<int32>(CentreGains.size()); ++Channel)
		{
			Field[Frame * NumChannels + Channel] += Sample * CentreGains[static_cast<size_t>(Channel)];
		}
	}
}

void FHeadphoneBed::LowFrequency(const AlignedFloatBuffer& Input, AlignedFloatBuffer& OutStereo) const
{
	const int32 NumFrames = NumInputChannels > 0 ? Input.Num() / NumInputChannels : 0;
	OutStereo.Reset();
	// The output is silent and has the input's length before the early return, so a caller can mix
	// it in without asking whether there is a low-frequency channel.
	OutStereo.AddZeroed(2 * NumFrames);
	if (LowFrequencyChannel < 0 || LowFrequencyChoice == EHeadphoneLowFrequency::Drop)
	{
		return;
	}
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		// A sample of 0.8 gives about 0.566 in each ear, and 0.32 + 0.32 = 0.64 is the 0.8² of the
		// channel.
		const float Share = Input[Frame * NumInputChannels + LowFrequencyChannel] * MinusThreeDecibels;
		OutStereo[2 * Frame] = Share;
		OutStereo[2 * Frame + 1] = Share;
	}
}

std::vector<float> MeasureHeadphoneBedMakeUpGains(const FSpeakerLayout& InputLayout, FEncodeStage& Encoder,
	const FHeadphoneBed& Bed, const std::string& SofaPath, int32 Order, int32 SampleRate)
{
	FHrtfSet Set;
	std::string Error;
	if (!LoadSofaHrtfSet(SofaPath, SampleRate, Set, Error))
	{
		throw FProgramError(Error);
	}
	FBinauralStage Headphones(FBinauralStageOptions{SofaPath, Order}, SampleRate);
	// The head is set to the same identity rotation that each Render call below passes, so no turn
	// enters the measurement.
	Headphones.SetStartingListener(Vy::Math::TQuat<double>::Identity);
	const int32 NumInputChannels = InputLayout.Speakers.Num();
	AlignedFloatBuffer Input;
	Input.AddZeroed(ResponseFrames * NumInputChannels);
	FAmbisonicsSoundfieldBuffer Packet;
	AlignedFloatBuffer Ears;
	std::vector<float> Gains(static_cast<size_t>(NumInputChannels), 1.0f);
	for (int32 Channel = 0; Channel < NumInputChannels; ++Channel)
	{
		// This channel reaches the ears without the soundfield, so there is nothing to measure and
		// its gain stays 1.
		if (Channel == Bed.GetLowFrequencyChannel())
		{
			continue;
		}
		// The impulse's block, then two silent ones for the latency and what rings on.
		double Energy = 0.0;
		for (const float Impulse : {1.0f, 0.0f, 0.0f})
		{
			// Writes frame 0 of this channel; all other samples stay zero. The last pass writes 0
			// again, so the next channel starts from a silent input.
			Input.GetData()[Channel] = Impulse;
			Encoder.Encode(Input, Vy::Math::TQuat<double>::Identity, Packet);
			Bed.AddCentre(Input, Packet);
			Headphones.Render(Packet.AudioBuffer, Packet.NumChannels, Vy::Math::TQuat<double>::Identity, Ears);
			for (const float Sample : Ears)
			{
				Energy += static_cast<double>(Sample) * Sample;
			}
		}
		// A channel that yields practically no sound keeps gain 1 instead of dividing by almost
		// zero.
		if (Energy > 1e-12)
		{
			// Energy grows with the square of the gain, hence the root: a reference of 2 against a
			// measured 0.5 gives √4 = 2.
			Gains[static_cast<size_t>(Channel)] =
				static_cast<float>(std::sqrt(ReferenceEnergy(Set, InputLayout.Speakers[Channel]) / Energy));
		}
	}
	return Gains;
}
