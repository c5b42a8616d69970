/*
 * Encodes speaker blocks with the order and layout fixed at construction; the positional data is
 * rebuilt for each call, so only the rotation varies between blocks.
 */
#include "Encoding.h"

FEncodeStage::FEncodeStage(const FSpeakerLayout& InputLayout, int32 Order) : Positions(InputLayout.Speakers)
{
	Settings.Order = Order;
}

void FEncodeStage::Encode(const AlignedFloatBuffer& Speakers, const Vy::Math::TQuat<double>& Rotation,
	FAmbisonicsSoundfieldBuffer& OutPacket)
{
	FSoundfieldSpeakerPositionalData InputPositions;
	InputPositions.NumChannels = Positions.Num();
	InputPositions.ChannelPositions = &Positions;
	InputPositions.Rotation = Rotation;
	Encoder.EncodeAudioDirectlyFromOutputPositions(Speakers, InputPositions, Settings, OutPacket);
}
