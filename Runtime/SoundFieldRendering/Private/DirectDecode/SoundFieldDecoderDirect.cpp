#include "SoundFieldDecoder.h"

#include "AmbisonicsFormat.h"
#include "Kernels/KernelLevel.h"
#include "Kernels/KernelTable.h"
#include "Listener/ListenerAngles.h"
#include "Assertions/AssertionMacros.h"
#include "ZeroFill.h"

#include <cmath>
#include <limits>

using namespace SoundFieldRendering;

void FSoundFieldDecoder::FirstOrderDecodeLoop(int NumFrames, int NumOutputChannels, const float* InputAudio,
	int /*NumAmbiChannels*/, float* SpeakerGains, float* OutputAudio)
{
	if (NumFrames <= 0 || NumOutputChannels <= 0)
	{
		return;
	}
	GetKernels().DirectDecode(NumFrames, NumOutputChannels, InputAudio, NumFoaChannels, SpeakerGains, OutputAudio,
		NumFoaChannels, NumFoaChannels);
}

void FSoundFieldDecoder::OddOrderDecodeLoop(int NumFrames, int NumOutputChannels, const float* InputAudio,
	int NumAmbiChannels, float* SpeakerGains, float* OutputAudio)
{
	if (NumFrames <= 0 || NumAmbiChannels <= 0 || NumOutputChannels <= 0)
	{
		return;
	}
	GetKernels().DirectDecode(NumFrames, NumOutputChannels, InputAudio, NumAmbiChannels, SpeakerGains, OutputAudio,
		NumAmbiChannels, NumAmbiChannels);
}

void FSoundFieldDecoder::EvenOrderDecodeLoop(int NumFrames, int NumOutputChannels, const float* InputAudio,
	int NumAmbiChannels, float* SpeakerGains, float* OutputAudio)
{
	if (NumFrames <= 0 || NumAmbiChannels <= 0 || NumOutputChannels <= 0)
	{
		return;
	}
	GetKernels().DirectDecode(NumFrames, NumOutputChannels, InputAudio, NumAmbiChannels, SpeakerGains, OutputAudio,
		NumAmbiChannels - 1, NumAmbiChannels - 1);
}

void FSoundFieldDecoder::DecodeAudioDirectlyToDeviceOutputPositions(const FAmbisonicsSoundfieldBuffer& InputData,
	const FSoundfieldSpeakerPositionalData& OutputPositions, AlignedFloatBuffer& OutputData)
{
	if (InputData.NumChannels == 0 || InputData.AudioBuffer.Num() == 0)
	{
		ZeroFill(OutputData);
		return;
	}

	// The decode adds into OutputData frame by frame while reading the input: decoding into the
	// packet's own samples would read samples already changed.
	if (!VY_CHECK(&OutputData != &InputData.AudioBuffer))
	{
		return;
	}
	const int32 NumAmbiChannels = InputData.NumChannels;
	const bool bSupported = IsDecodableChannelCount(NumAmbiChannels);
	if (!bSupported)
	{
		// Decoded with the order-0 gains.
		VY_CHECK(!"Enclosing block should never be called");
	}
	// No frame can be formed: a negative count, or an unsupported one wider than the samples
	// (a corrupt stream can carry any count; building its gain matrix could take gigabytes).
	// Nothing is decoded and no field changes.
	if (NumAmbiChannels < 0 || (!bSupported && NumAmbiChannels > InputData.AudioBuffer.Num()))
	{
		return;
	}
	const int64 NumFrames = InputData.AudioBuffer.Num() / NumAmbiChannels;
	const int32 NumOutputChannels = OutputPositions.NumChannels;
	VY_CHECK(NumOutputChannels > 0);
	VY_CHECK(OutputData.Num() == NumFrames * NumOutputChannels);

	// A negative count decodes like 0: no rows, nothing added.
	const int32 NumRows = NumOutputChannels > 0 ? NumOutputChannels : 0;
	const int64 NumGains = static_cast<int64>(NumAmbiChannels) * NumRows;
	if (NumGains > std::numeric_limits<int32>::max())
	{
		return; // an unsupported channel count so large that its gain matrix cannot exist
	}

	PreviousSpeakerGains = CurrentSpeakerGains;
	CurrentSpeakerGains.Reset();
	CurrentSpeakerGains.AddZeroed(static_cast<int32>(NumGains));

	const FAmbixRadians Listener = ComputeListenerAngles(OutputPositions.Rotation);
	const TArray<FSpeakerPositionInfo>* Positions = OutputPositions.ChannelPositions;
	if (!VY_CHECK(OutputPositions.ChannelPositions))
	{
		return; // no speaker positions: every row stays zero and nothing is added
	}

	const float RowScale = std::sqrt(1.0f / static_cast<float>(NumOutputChannels));
	const int32 GainOrder = bSupported ? OrderOfChannelCount(NumAmbiChannels) : 0;
	for (int32 Output = 0; Output < NumRows; ++Output)
	{
		if (!Positions->RangeCheck(Output))
		{
			continue; // no position: the row stays zero, as for the centre and low frequency
		}
		const FSpeakerPositionInfo& Position = Positions->GetData()[Output];
		if (Position.Channel == FrontCentreChannelId || Position.Channel == LowFrequencyChannelId)
		{
			continue;
		}
		WriteSpeakerGainRow(Listener, Position, GainOrder, RowScale, NumAmbiChannels,
			CurrentSpeakerGains.GetData() + static_cast<int64>(Output) * NumAmbiChannels);
	}

	if (NumRows == 0)
	{
		return;
	}
	// Only whole frames that fit in OutputData are decoded.
	const int64 NumOutputFrames = OutputData.Num() / NumRows;
	const int32 NumDecodedFrames = static_cast<int32>(NumFrames < NumOutputFrames ? NumFrames : NumOutputFrames);
	const float* InputAudio = InputData.AudioBuffer.GetData();
	float* Gains = CurrentSpeakerGains.GetData();
	float* OutputAudio = OutputData.GetData();
	switch (NumAmbiChannels)
	{
	case 4:
		FirstOrderDecodeLoop(NumDecodedFrames, NumRows, InputAudio, NumAmbiChannels, Gains, OutputAudio);
		break;
	case 9:
	case 25:
		EvenOrderDecodeLoop(NumDecodedFrames, NumRows, InputAudio, NumAmbiChannels, Gains, OutputAudio);
		break;
	case 16:
	case 36:
		OddOrderDecodeLoop(NumDecodedFrames, NumRows, InputAudio, NumAmbiChannels, Gains, OutputAudio);
		break;
	default:
		// Unsupported counts: blocks of four as far as they go, the rest one channel at a time.
		GetKernels().DirectDecode(NumDecodedFrames, NumRows, InputAudio, NumAmbiChannels, Gains, OutputAudio,
			NumAmbiChannels, NumAmbiChannels - NumAmbiChannels % 4);
		break;
	}
}
