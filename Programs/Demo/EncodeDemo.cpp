// Encodes one generated 7.1 block at order 3 and prints the level of every ambisonic channel.
#include "SoundFieldRendering.h"

#include <cmath>
#include <cstdio>

int main()
{
	constexpr int NumChannels = 8;
	constexpr int NumFrames = 1024;
	constexpr int Order = 3;

	// The 7.1 layout: FL, FR, FC, LFE, BL, BR, SL, SR.
	const FSpeakerPositionInfo Layout[NumChannels] = {
		{0, 330.0f, 0.0f, 1.0f}, {1, 30.0f, 0.0f, 1.0f}, {2, 0.0f, 0.0f, 1.0f}, {3, 0.0f, 0.0f, 1.0f},
		{4, 210.0f, 0.0f, 1.0f}, {5, 150.0f, 0.0f, 1.0f}, {9, 250.0f, 0.0f, 1.0f}, {10, 110.0f, 0.0f, 1.0f}};
	TArray<FSpeakerPositionInfo> Positions;
	Positions.Append(Layout, NumChannels);

	// A sine in the front left channel only, so the field points there.
	AlignedFloatBuffer Input;
	Input.AddZeroed(NumChannels * NumFrames);
	for (int Frame = 0; Frame < NumFrames; ++Frame)
	{
		Input[Frame * NumChannels + 0] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * Frame / 48000.0f);
	}

	FSoundfieldSpeakerPositionalData InputPositions;
	InputPositions.NumChannels = NumChannels;
	InputPositions.ChannelPositions = &Positions;

	FAmbisonicsSoundfieldSettings Settings;
	Settings.Order = Order;
	FAmbisonicsSoundfieldBuffer Packet;
	FSoundFieldEncoder Encoder;
	Encoder.EncodeAudioDirectlyFromOutputPositions(Input, InputPositions, Settings, Packet);

	std::printf("7.1 block, sine in front left, encoded to order %d (%d channels, ACN/SN3D)\n", Order, Packet.NumChannels);
	std::printf("%-8s %12s %10s\n", "channel", "RMS", "dBFS");
	for (int Channel = 0; Channel < Packet.NumChannels; ++Channel)
	{
		double Sum = 0.0;
		for (int Frame = 0; Frame < NumFrames; ++Frame)
		{
			const double Sample = Packet.AudioBuffer[Frame * Packet.NumChannels + Channel];
			Sum += Sample * Sample;
		}
		const double Rms = std::sqrt(Sum / NumFrames);
		std::printf("%-8d %12.6f %10.2f\n", Channel, Rms, Rms > 0.0 ? 20.0 * std::log10(Rms) : -INFINITY);
	}
	return 0;
}
