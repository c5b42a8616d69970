#include "SoundFieldDecoder.h"

#include "AmbisonicsFormat.h"
#include "AudioMixerDevice.h"
#include "DSP/ChannelDownmix.h"
#include "Kernels/KernelLevel.h"
#include "Kernels/KernelTable.h"
#include "Listener/ListenerAngles.h"
#include "Assertions/AssertionMacros.h"
#include "ZeroFill.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace SoundFieldRendering;

namespace
{
	constexpr int32 NumVirtualSpeakerGains = 36;
	constexpr int32 MaxSevenOneFrames = std::numeric_limits<int32>::max() / NumSevenOneChannels;

	// Q = B ⊗ A (Hamilton product), the device's rotation B on the left.
	Vy::Math::TQuat<double> Combine(const Vy::Math::TQuat<double>& B, const Vy::Math::TQuat<double>& A)
	{
		return Vy::Math::TQuat<double>(B.W * A.X + B.X * A.W + B.Y * A.Z - B.Z * A.Y,
			B.W * A.Y - B.X * A.Z + B.Y * A.W + B.Z * A.X, B.W * A.Z + B.X * A.Y - B.Y * A.X + B.Z * A.W,
			B.W * A.W - B.X * A.X - B.Y * A.Y - B.Z * A.Z);
	}

	// A difference that is not a number counts as a change.
	bool HasMoved(double A, double B)
	{
		return !(std::abs(A - B) <= 1e-8);
	}

	// The mixer's 8-to-N channel map in Map, or null when the map does not have that shape: an
	// unsupported device layout gives an empty map, whose storage may still hold an older one.
	const float* MapGains(const AlignedFloatBuffer& Map, int32 NumOutputChannels)
	{
		return Map.Num() == static_cast<int64>(NumSevenOneChannels) * NumOutputChannels ? Map.GetData() : nullptr;
	}

	// The host calls of the mixdown, in the order the engine's mixer is driven by its soundfield
	// pipeline: fetch the map, mix summing into Output, fetch the map again, mix overwriting
	// Output. The overwrite leaves only its own result, so Output is SevenOne mixed down once;
	// the first mix matters only through its check reports, which therefore come twice (a
	// missing map or a mismatched Output is reported by each mix). Without a map the second
	// mix writes silence.
	void MixDownToDevice(const AlignedFloatBuffer& SevenOne, int32 NumOutputChannels, AlignedFloatBuffer& Map,
		AlignedFloatBuffer& Output)
	{
		Audio::FMixerDevice::Get2DChannelMap(false, NumSevenOneChannels, NumOutputChannels, false, Map);
		Audio::DownmixAndSumIntoBuffer(NumSevenOneChannels, NumOutputChannels, SevenOne, Output,
			MapGains(Map, NumOutputChannels));
		Audio::FMixerDevice::Get2DChannelMap(false, NumSevenOneChannels, NumOutputChannels, false, Map);
		Audio::DownmixBuffer(NumSevenOneChannels, NumOutputChannels, SevenOne, Output, MapGains(Map, NumOutputChannels));
	}

	bool AllFinite(const AlignedFloatBuffer& Gains)
	{
		const float* Data = Gains.GetData();
		for (int32 Index = 0; Index < Gains.Num(); ++Index)
		{
			if (!std::isfinite(Data[Index]))
			{
				return false;
			}
		}
		return true;
	}
}

void FSoundFieldDecoder::FirstOrderToSevenOneLoop(int32 NumFrames, int32 /*NumOutputChannels*/, const float* InputAudio,
	int32 /*NumAmbiChannels*/, float* SpeakerGains, float* OutputAudio)
{
	if (NumFrames <= 0)
	{
		return;
	}
	GetKernels().AddToSevenOne(NumFrames, InputAudio, NumFoaChannels, SpeakerGains, OutputAudio, NumFoaChannels, false);
}

void FSoundFieldDecoder::OddOrderToSevenOneLoop(int32 NumFrames, int32 /*NumOutputChannels*/, const float* InputAudio,
	int32 NumAmbiChannels, float* SpeakerGains, float* OutputAudio)
{
	if (NumFrames <= 0 || NumAmbiChannels <= 0)
	{
		return;
	}
	GetKernels().AddToSevenOne(NumFrames, InputAudio, NumAmbiChannels, SpeakerGains, OutputAudio, NumAmbiChannels, false);
}

void FSoundFieldDecoder::EvenOrderToSevenOneLoop(int32 NumFrames, int32 /*NumOutputChannels*/, const float* InputAudio,
	int32 NumAmbiChannels, float* SpeakerGains, float* OutputAudio)
{
	if (NumFrames <= 0 || NumAmbiChannels <= 0)
	{
		return;
	}
	GetKernels().AddToSevenOne(NumFrames, InputAudio, NumAmbiChannels, SpeakerGains, OutputAudio, NumAmbiChannels - 1, true);
}

void FSoundFieldDecoder::DecodeAudioToSevenOneAndDownmixToDevice(const FAmbisonicsSoundfieldBuffer& InputData,
	const FSoundfieldSpeakerPositionalData& OutputPositions, AlignedFloatBuffer& OutputData)
{
	if (InputData.NumChannels == 0 || InputData.AudioBuffer.Num() == 0)
	{
		ZeroFill(OutputData);
		return;
	}

	const int32 NumChannels = InputData.NumChannels;
	const int32 NumOutputChannels = OutputPositions.NumChannels;
	const int32 NumVirtualChannels = VirtualSpeakerLocationsHorzOnly.Num();
	if (!IsDecodableChannelCount(NumChannels))
	{
		VY_CHECK(!"Enclosing block should never be called");
	}
	VY_CHECK(NumVirtualChannels == 9);
	if (NumChannels < NumFoaChannels)
	{
		// Frames of fewer than four samples hold no first-order field: silence.
		ZeroFill(OutputData);
		return;
	}
	// Every frame contributes its first four channels, the first-order part of any order.
	const int32 NumFrames = InputData.AudioBuffer.Num() / NumChannels;
	// Eight intermediate samples per frame: a packet of more than 2^28 first-order frames has no
	// intermediate an array can hold. Nothing is decoded and no field changes.
	if (!VY_CHECK(NumFrames <= MaxSevenOneFrames))
	{
		return;
	}

	const Vy::Math::TQuat<double> Orientation = Combine(OutputPositions.Rotation, InputData.Rotation);
	const FAmbixRadians Listener = ComputeListenerAngles(Orientation);
	const std::pair<double, double> Angles{-Listener.Azimuth, HalfPiSingle - Listener.PolarAngle};

	SevenOneScratchBuffer.Reset();
	SevenOneScratchBuffer.AddZeroed(NumFrames * NumSevenOneChannels);

	// The steady decode needs the rotated virtual speaker gains; when the other decode path
	// left a matrix of another size, or gains that are not finite (an orientation that
	// overflowed, a NaN left by the direct decode), they are rebuilt as for a change, so a NaN
	// never outlasts the glide out of it.
	const bool bChanged = HasMoved(Angles.first, LastListenerAngles.first)
		|| HasMoved(Angles.second, LastListenerAngles.second) || CurrentSpeakerGains.Num() != NumVirtualSpeakerGains
		|| !AllFinite(CurrentSpeakerGains);

	const bool bWritesDevice = NumOutputChannels == NumVirtualChannels - 1;
	// An 8-channel device decoding over its own input would overwrite frames not yet read: the
	// intermediate then goes through the scratch buffer and is copied out afterwards.
	const bool bOutputIsInput = &OutputData == &InputData.AudioBuffer;
	AlignedFloatBuffer& Destination = bWritesDevice && !bOutputIsInput ? OutputData : SevenOneScratchBuffer;
	int32 NumWrittenFrames = NumFrames;
	if (bWritesDevice && !VY_CHECK(OutputData.Num() >= NumFrames * 8))
	{
		NumWrittenFrames = OutputData.Num() / NumSevenOneChannels; // only the whole frames that fit
	}

	const float* Input = InputData.AudioBuffer.GetData();
	bool bGlides = false;
	if (bChanged)
	{
		PreviousSpeakerGains = CurrentSpeakerGains;
		CurrentSpeakerGains = VirtualSpeakerGains;
		const Vy::Math::TVector<double> Euler = Orientation.Euler();
		FoaRotationInPlace(CurrentSpeakerGains, static_cast<float>(Euler.X), static_cast<float>(Euler.Y),
			static_cast<float>(Euler.Z));
		bGlides = PreviousSpeakerGains.Num() == CurrentSpeakerGains.Num();
		if (!bGlides)
		{
			PreviousSpeakerGains = CurrentSpeakerGains;
		}
	}

	if (bGlides)
	{
		SpeakerGainLerp.Init(PreviousSpeakerGains, CurrentSpeakerGains, NumFrames);
		GetKernels().SevenOneGliding(NumFrames, NumWrittenFrames, Input, NumChannels, PreviousSpeakerGains.GetData(),
			SpeakerGainLerp.GetDeltaBuffer().GetData(), Destination.GetData());
	}
	else
	{
		GetKernels().SevenOneSteady(NumWrittenFrames, Input, NumChannels, CurrentSpeakerGains.GetData(),
			Destination.GetData());
	}

	if (bWritesDevice && bOutputIsInput && NumWrittenFrames > 0)
	{
		std::memcpy(OutputData.GetData(), SevenOneScratchBuffer.GetData(),
			sizeof(float) * NumSevenOneChannels * static_cast<size_t>(NumWrittenFrames));
	}
	if (!bWritesDevice)
	{
		MixDownToDevice(SevenOneScratchBuffer, NumOutputChannels, MixdownChannelMap, OutputData);
	}

	LastListenerAngles = Angles;
}
