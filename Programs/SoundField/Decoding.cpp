/*
 * Decodes ambisonics packets to a speaker layout, directly or through a virtual 7.1 bed. The stage
 * keeps its decoder between calls, so one stage should take the consecutive blocks of one signal.
 * On the virtual path the first Decode aligns the decoder with the requested orientation, so that
 * the sound does not start with a turn.
 */
#include "Decoding.h"

const char* GetDecodePathName(EDecodePath Path)
{
	return Path == EDecodePath::Direct ? "direct" : "virtual-7.1";
}

std::optional<EDecodePath> FindDecodePath(const std::string& Name)
{
	for (const EDecodePath Path : {EDecodePath::Direct, EDecodePath::VirtualSevenOne})
	{
		// Comparing with the printed name keeps parsing and printing in step; the match is exact,
		// including case.
		if (Name == GetDecodePathName(Path))
		{
			return Path;
		}
	}
	return std::nullopt;
}

FDecodeStage::FDecodeStage(const FSpeakerLayout& OutputLayout, EDecodePath InPath)
	: Positions(OutputLayout.Speakers), Path(InPath)
{
	OutputPositions.NumChannels = Positions.Num();
	// A pointer, not a copy: Positions must stay in place as long as the stage decodes.
	OutputPositions.ChannelPositions = &Positions;
}

void FDecodeStage::Decode(const FAmbisonicsSoundfieldBuffer& Packet, const Vy::Math::TQuat<double>& Rotation,
	AlignedFloatBuffer& OutSpeakers)
{
	// Must precede SetStartingOrientation, which reads the rotation from OutputPositions.
	OutputPositions.Rotation = Rotation;
	if (Path == EDecodePath::VirtualSevenOne && !bStarted)
	{
		SetStartingOrientation(Packet);
	}
	bStarted = true;

	// Samples are interleaved: 1920 samples in 4 channels are 480 frames. A packet without
	// channels counts as empty instead of dividing by zero.
	const int32 NumFrames = Packet.NumChannels > 0 ? Packet.AudioBuffer.Num() / Packet.NumChannels : 0;
	OutSpeakers.Reset();
	OutSpeakers.AddZeroed(NumFrames * Positions.Num());
	if (Path == EDecodePath::Direct)
	{
		Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Packet, OutputPositions, OutSpeakers);
	}
	else
	{
		Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Packet, OutputPositions, OutSpeakers);
	}
}

void FDecodeStage::SetStartingOrientation(const FAmbisonicsSoundfieldBuffer& Packet)
{
	// A packet with channels but less than one frame decodes nothing, yet the decoder still
	// turns its gains to the orientation; the real block then starts from them.
	FAmbisonicsSoundfieldBuffer NoFrames;
	NoFrames.NumChannels = Packet.NumChannels;
	NoFrames.Rotation = Packet.Rotation;
	// One sample in 4 channels divides to 0 whole frames.
	NoFrames.AudioBuffer.AddZeroed(1);
	AlignedFloatBuffer NoSpeakers;
	Decoder.DecodeAudioToSevenOneAndDownmixToDevice(NoFrames, OutputPositions, NoSpeakers);
}
