// Decoding ambisonics to speakers, and first-order rotation.
#pragma once

#include "AmbisonicsSoundfieldBuffer.h"
#include "DSP/AlignedFloatBuffer.h"
#include "DSP/BufferLinearEase.h"
#include "Math/Quat.h"
#include "SoundFieldRenderingApi.h"
#include "SoundfieldSpeakerPositions.h"
#include "SphericalHarmonicCalculator.h"

#include <utility>

// Decodes ambisonics (ACN/SN3D, interleaved frame-major) either straight to the device's
// speaker positions (any order 1 to 5) or, for first order, through a ring of nine virtual
// speakers to 7.1 and down to the device's layout. One decoder serves one thread at a time;
// the static functions touch only their arguments.
class SOUNDFIELDRENDERING_API FSoundFieldDecoder
{
public:
	FSoundFieldDecoder();

	// The engine's default speaker positions for NumChannels output channels, or null when there
	// is no engine, no main audio device or no default layout for that count.
	static const TArray<FSpeakerPositionInfo>* GetDefaultChannelPositions(int NumChannels);

	void DecodeAudioDirectlyToDeviceOutputPositions(const FAmbisonicsSoundfieldBuffer& InputData,
		const FSoundfieldSpeakerPositionalData& OutputPositions, AlignedFloatBuffer& OutputData);

	void DecodeAudioToSevenOneAndDownmixToDevice(const FAmbisonicsSoundfieldBuffer& InputData,
		const FSoundfieldSpeakerPositionalData& OutputPositions, AlignedFloatBuffer& OutputData);

	static void FoaRotationInPlace(AlignedFloatBuffer& InOutFrames, float XDegrees, float YDegrees, float ZDegrees);

	static void RotateFirstOrderAmbisonicsBed(const FAmbisonicsSoundfieldBuffer& InputData,
		FAmbisonicsSoundfieldBuffer& OutputData, const Vy::Math::TQuat<double>& EndRotation,
		const Vy::Math::TQuat<double>& StartRotation);

	static void FirstOrderDecodeLoop(int NumFrames, int NumOutputChannels, const float* InputAudio, int NumAmbiChannels,
		float* SpeakerGains, float* OutputAudio);
	static void OddOrderDecodeLoop(int NumFrames, int NumOutputChannels, const float* InputAudio, int NumAmbiChannels,
		float* SpeakerGains, float* OutputAudio);
	static void EvenOrderDecodeLoop(int NumFrames, int NumOutputChannels, const float* InputAudio, int NumAmbiChannels,
		float* SpeakerGains, float* OutputAudio);

	static void FirstOrderToSevenOneLoop(int32 NumFrames, int32 NumOutputChannels, const float* InputAudio,
		int32 NumAmbiChannels, float* SpeakerGains, float* OutputAudio);
	static void OddOrderToSevenOneLoop(int32 NumFrames, int32 NumOutputChannels, const float* InputAudio,
		int32 NumAmbiChannels, float* SpeakerGains, float* OutputAudio);
	static void EvenOrderToSevenOneLoop(int32 NumFrames, int32 NumOutputChannels, const float* InputAudio,
		int32 NumAmbiChannels, float* SpeakerGains, float* OutputAudio);

	AlignedFloatBuffer SevenOneScratchBuffer;
	AlignedFloatBuffer VirtualSpeakerGains;
	AlignedFloatBuffer CurrentSpeakerGains;
	AlignedFloatBuffer PreviousSpeakerGains;
	AlignedFloatBuffer MixdownChannelMap;
	Audio::FBufferLinearEase SpeakerGainLerp;
	std::pair<double, double> LastListenerAngles{-999.0, -999.0};

	static TArray<FSpeakerPositionInfo> VirtualSpeakerLocationsHorzOnly;
	static const double Sqrt2Over2Vec[4];
	static const double ZeroVec[4];
	static FSphericalHarmonicCalculator SphereHarmCalc;
};
