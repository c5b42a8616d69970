// A speaker bed on headphones: every channel heard from its speaker's direction through the
// HRTFs, the centre included, at the level of the channel fed to its speaker and heard through
// the measured HRIRs of that direction; the low-frequency channel, which has no direction, into
// both ears or dropped.
#pragma once

#include "AmbisonicsSoundfieldBuffer.h"
#include "DSP/AlignedFloatBuffer.h"
#include "Encoding.h"
#include "SpeakerLayouts.h"

#include <string>
#include <vector>

enum class EHeadphoneLowFrequency
{
	// Into each ear at −3 dB: the two ears together carry its energy.
	Mix,
	Drop,
};

class FHeadphoneBed
{
public:
	FHeadphoneBed(const FSpeakerLayout& InputLayout, int32 Order, EHeadphoneLowFrequency LowFrequency);

	// Adds the centre, which the encoder leaves out, into the packet encoded from the same
	// frames, as a plane wave from its speaker's direction (the module's gains). No allocation.
	void AddCentre(const AlignedFloatBuffer& Input, FAmbisonicsSoundfieldBuffer& InOutPacket) const;

	// Sets OutStereo to the ears' share of the low-frequency channel for the input's frames
	// (silence without one, or dropped). Allocates only while the block grows.
	void LowFrequency(const AlignedFloatBuffer& Input, AlignedFloatBuffer& OutStereo) const;

	// One line for the user about the low-frequency channel, empty without one.
	const std::string& GetNote() const { return Note; }

	int32 GetLowFrequencyChannel() const { return LowFrequencyChannel; }

private:
	int32 NumInputChannels = 0;
	int32 CentreChannel = -1;
	std::vector<float> CentreGains;
	int32 LowFrequencyChannel = -1;
	EHeadphoneLowFrequency LowFrequencyChoice;
	std::string Note;
};

// One gain per input channel, so that each channel rendered alone through Encoder, Bed and a
// binaural stage of Order at SampleRate (the set at SofaPath) has, summed over both ears, the
// energy of the channel fed to its speaker and heard through the set's measured HRIRs of the
// direction nearest that speaker's: a unit impulse measured through the chain, the gain
// √(reference / energy). 1 for the low-frequency channel. Allocates.
std::vector<float> MeasureHeadphoneBedMakeUpGains(const FSpeakerLayout& InputLayout, FEncodeStage& Encoder,
	const FHeadphoneBed& Bed, const std::string& SofaPath, int32 Order, int32 SampleRate);
