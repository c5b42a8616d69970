#include "SoundFieldDecoder.h"

#include "AmbisonicsFormat.h"
#include "AudioMixerDevice.h"
#include "Engine.h"
#include "Assertions/AssertionMacros.h"
#include "Listener/ListenerAngles.h"

#include <cmath>

using namespace SoundFieldRendering;

namespace
{
	constexpr int32 NumVirtualSpeakers = 9;
	constexpr int32 FrontCentreRow = 2;
	constexpr int32 BackCentreRow = 8;

	// 1/√7 in single precision: each of the nine virtual speakers' share of the field.
	constexpr float VirtualSpeakerScale = 0.37796447f;

	// The nine entries in this order, with storage for exactly nine (the allocator's
	// quantisation of nine entries); the array's destructor hands it back at unload.
	TArray<FSpeakerPositionInfo> MakeVirtualSpeakerLocations()
	{
		return TArray<FSpeakerPositionInfo>{
			{0, 330.0f, 0.0f, 1.0f}, // front left
			{1, 30.0f, 0.0f, 1.0f},  // front right
			{2, 0.0f, 0.0f, 1.0f},   // front centre
			{3, -1.0f, 0.0f, 1.0f},  // low frequency: no direction
			{4, 210.0f, 0.0f, 1.0f}, // back left
			{5, 150.0f, 0.0f, 1.0f}, // back right
			{9, 250.0f, 0.0f, 1.0f}, // side left
			{10, 110.0f, 0.0f, 1.0f}, // side right
			{8, 180.0f, 0.0f, 1.0f}, // back centre
		};
	}
}

TArray<FSpeakerPositionInfo> FSoundFieldDecoder::VirtualSpeakerLocationsHorzOnly = MakeVirtualSpeakerLocations();

// 0.707 in single precision, widened: deliberately not √2/2, the fold's gains depend on it.
const double FSoundFieldDecoder::Sqrt2Over2Vec[4] = {
	0.7070000171661377, 0.7070000171661377, 0.7070000171661377, 0.7070000171661377};
const double FSoundFieldDecoder::ZeroVec[4] = {0.0, 0.0, 0.0, 0.0};
FSphericalHarmonicCalculator FSoundFieldDecoder::SphereHarmCalc;

FSoundFieldDecoder::FSoundFieldDecoder()
{
	VirtualSpeakerGains.Reset();
	VirtualSpeakerGains.AddZeroed(NumVirtualSpeakers * NumFoaChannels);

	for (int32 Speaker = 0; Speaker < NumVirtualSpeakers; ++Speaker)
	{
		const FSpeakerPositionInfo& Position = VirtualSpeakerLocationsHorzOnly[Speaker];
		if (Position.Channel == LowFrequencyChannelId)
		{
			continue;
		}
		const float Azimuth = Position.Azimuth * DegreesToRadians;
		const float Elevation = Position.Elevation * DegreesToRadians;
		float* Row = VirtualSpeakerGains.GetData() + Speaker * NumFoaChannels;
		if (!VY_CHECK(Row))
		{
			continue;
		}
		float SinAzimuth, CosAzimuth, SinElevation, CosElevation;
		sincosf(Azimuth, &SinAzimuth, &CosAzimuth);
		sincosf(Elevation, &SinElevation, &CosElevation);
		Row[0] = VirtualSpeakerScale;
		Row[1] = (CosElevation * SinAzimuth) * VirtualSpeakerScale;
		Row[2] = SinElevation * VirtualSpeakerScale;
		Row[3] = (CosAzimuth * CosElevation) * VirtualSpeakerScale;
	}

	// Fold the two centre speakers into their neighbours in double, rounding each sum once.
	float* Gains = VirtualSpeakerGains.GetData();
	float* FrontCentre = Gains + FrontCentreRow * NumFoaChannels;
	float* BackCentre = Gains + BackCentreRow * NumFoaChannels;
	float* FrontLeft = Gains + 0 * NumFoaChannels;
	float* FrontRight = Gains + 1 * NumFoaChannels;
	float* BackLeft = Gains + 4 * NumFoaChannels;
	float* BackRight = Gains + 5 * NumFoaChannels;
	for (int32 Channel = 0; Channel < NumFoaChannels; ++Channel)
	{
		const double FrontShare = static_cast<double>(FrontCentre[Channel]) * Sqrt2Over2Vec[Channel];
		const double BackShare = static_cast<double>(BackCentre[Channel]) * Sqrt2Over2Vec[Channel];
		FrontLeft[Channel] = static_cast<float>(static_cast<double>(FrontLeft[Channel]) + FrontShare);
		FrontRight[Channel] = static_cast<float>(static_cast<double>(FrontRight[Channel]) + FrontShare);
		BackLeft[Channel] = static_cast<float>(static_cast<double>(BackLeft[Channel]) + BackShare);
		BackRight[Channel] = static_cast<float>(static_cast<double>(BackRight[Channel]) + BackShare);
	}
	for (int32 Channel = 0; Channel < NumFoaChannels; ++Channel)
	{
		FrontCentre[Channel] = 0.0f;
		BackCentre[Channel] = 0.0f;
	}

	CurrentSpeakerGains = VirtualSpeakerGains;
}

const TArray<FSpeakerPositionInfo>* FSoundFieldDecoder::GetDefaultChannelPositions(int NumChannels)
{
	if (!GEngine)
	{
		return nullptr;
	}
	FAudioDevice* MainDevice = GEngine->GetMainAudioDeviceRaw();
	if (!MainDevice)
	{
		return nullptr;
	}
	// The engine's main device is always a mixer device.
	return static_cast<Audio::FMixerDevice*>(MainDevice)->GetDefaultPositionMap(NumChannels);
}
