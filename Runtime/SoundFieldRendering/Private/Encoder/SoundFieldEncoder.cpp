#include "SoundFieldEncoder.h"

#include "AmbisonicsFormat.h"
#include "Encoder/EncodeMix.h"
#include "Listener/ListenerAngles.h"
#include "Assertions/AssertionMacros.h"
#include "ZeroFill.h"

#include <cmath>
#include <limits>

using namespace SoundFieldRendering;

namespace
{
	bool FitsInt32(int64 Value)
	{
		return Value <= std::numeric_limits<int32>::max();
	}
}

void FSoundFieldEncoder::EncodeAudioDirectlyFromOutputPositions(const AlignedFloatBuffer& InputData,
	const FSoundfieldSpeakerPositionalData& InputPositions, const FAmbisonicsSoundfieldSettings& Settings,
	FAmbisonicsSoundfieldBuffer& OutputData)
{
	// The mix reads every input frame while it writes the output: the output's own samples as
	// input would be overwritten (or reallocated) before they are read.
	if (!VY_CHECK(&InputData != &OutputData.AudioBuffer))
	{
		return;
	}
	const int32 NumInputChannels = InputPositions.NumChannels;
	const int64 OrderPlusOne = static_cast<int64>(Settings.Order) + 1;
	const int64 WideNumAmbiChannels = OrderPlusOne * OrderPlusOne;
	const int64 WideNumFrames = NumInputChannels > 0 ? InputData.Num() / NumInputChannels : 0;

	// A huge order makes the channel count, the gain matrix or the output overflow 32 bits:
	// treat it like a count that cannot be formed and leave the output alone.
	const bool bCountsFit = FitsInt32(WideNumAmbiChannels)
		&& FitsInt32(static_cast<int64>(NumInputChannels > 0 ? NumInputChannels : 0) * WideNumAmbiChannels)
		&& FitsInt32(WideNumFrames * WideNumAmbiChannels);
	const int32 NumAmbiChannels = bCountsFit ? static_cast<int32>(WideNumAmbiChannels) : 0;
	if (!VY_CHECK(NumInputChannels > 0 && NumAmbiChannels > 0))
	{
		return;
	}
	const int32 NumFrames = static_cast<int32>(WideNumFrames);

	EncodingGains.Reset();
	EncodingGains.AddZeroed(NumInputChannels * NumAmbiChannels);
	OutputData.AudioBuffer.Reset();
	// The mix at the end writes every sample; only the return without directions fills zeros.
	OutputData.AudioBuffer.AddUninitialized(NumFrames * NumAmbiChannels);
	OutputData.NumChannels = NumAmbiChannels;
	OutputData.Rotation = Vy::Math::TQuat<double>::Identity;

	const FAmbixRadians Listener = ComputeListenerAngles(InputPositions.Rotation);

	const TArray<FSpeakerPositionInfo>* Positions = InputPositions.ChannelPositions;
	if (!VY_CHECK(InputPositions.ChannelPositions))
	{
		// No directions: the output is silent.
		ZeroFill(OutputData.AudioBuffer);
		return;
	}

	// The row scale counts ambisonic channels, not inputs.
	const float RowScale = std::sqrt(1.0f / static_cast<float>(NumAmbiChannels));
	for (int32 InputChannel = 0; InputChannel < NumInputChannels; ++InputChannel)
	{
		if (!Positions->RangeCheck(InputChannel))
		{
			continue; // no position for this channel: its row stays zero
		}
		const FSpeakerPositionInfo& Position = (*Positions)[InputChannel];
		// Low frequency never carries a direction; the centre only when it is the sole input.
		if (Position.Channel == LowFrequencyChannelId || (Position.Channel == FrontCentreChannelId && NumInputChannels != 1))
		{
			continue;
		}
		// Each speaker is placed where the direct decode would feed it from.
		WriteSpeakerGainRow(Listener, Position, Settings.Order, RowScale, NumAmbiChannels,
			EncodingGains.GetData() + static_cast<int64>(InputChannel) * NumAmbiChannels);
	}

	if (NumFrames < 1)
	{
		return;
	}
	EncodeMatrixMultiply(NumFrames, NumInputChannels, InputData.GetData(), NumAmbiChannels, EncodingGains.GetData(),
		OutputData.AudioBuffer.GetData());
}
