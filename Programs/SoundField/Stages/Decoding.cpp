#include "Decoding.h"

#include "ProgramError.h"

const char* GetDecodePathName(EDecodePath Path)
{
	return Path == EDecodePath::Direct ? "direct" : "virtual-7.1";
}

std::optional<EDecodePath> FindDecodePath(const std::string& Name)
{
	for (const EDecodePath Path : {EDecodePath::Direct, EDecodePath::VirtualSevenOne})
	{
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
	const int32 NumSpeakers = OutputLayout.Speakers.Num();
	if (Path == EDecodePath::VirtualSevenOne && NumSpeakers != 1 && NumSpeakers != 2 && NumSpeakers != 4
		&& NumSpeakers != 6 && NumSpeakers != 8 && NumSpeakers != 12)
	{
		throw FProgramError("the virtual-7.1 path mixes its 7.1 down to 1, 2, 4, 6, 8 or 12 speakers; layout '"
			+ OutputLayout.Name + "' has " + std::to_string(NumSpeakers) + ": use --path direct");
	}
	OutputPositions.NumChannels = Positions.Num();
	OutputPositions.ChannelPositions = &Positions;
}

FDecodeStage::FDecodeStage(
	const FSpeakerLayout& OutputLayout, EDecodePath InPath, const FDecoderChoice& Choice, int32 Order)
	: FDecodeStage(OutputLayout, InPath)
{
	if (!Choice.IsDesigned())
	{
		return;
	}
	if (Path != EDecodePath::Direct)
	{
		throw FProgramError("a designed decoder (--decoder, --weighting) decodes on the direct path, not on "
			+ std::string(GetDecodePathName(Path)));
	}
	Designed = std::make_unique<FDesignedDecoder>(DesignForLayout(Choice, OutputLayout, Order));
}

void FDecodeStage::Decode(const FAmbisonicsSoundfieldBuffer& Packet, const Vy::Math::TQuat<double>& Rotation,
	AlignedFloatBuffer& OutSpeakers)
{
	OutputPositions.Rotation = Rotation;
	if (Path == EDecodePath::VirtualSevenOne && !bStarted)
	{
		SetStartingOrientation(Packet);
	}
	bStarted = true;

	const int32 NumFrames = Packet.NumChannels > 0 ? Packet.AudioBuffer.Num() / Packet.NumChannels : 0;
	OutSpeakers.Reset();
	OutSpeakers.AddZeroed(NumFrames * Positions.Num());
	if (Designed)
	{
		if (!Designed->Decode(Packet, Rotation, OutSpeakers))
		{
			throw FProgramError("the designed decoder takes " + std::to_string(Designed->GetNumAmbiChannels())
				+ " ambisonic channels, not " + std::to_string(Packet.NumChannels));
		}
	}
	else if (Path == EDecodePath::Direct)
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
	NoFrames.AudioBuffer.AddZeroed(1);
	AlignedFloatBuffer NoSpeakers;
	Decoder.DecodeAudioToSevenOneAndDownmixToDevice(NoFrames, OutputPositions, NoSpeakers);
}
