/*
 * Holds one constant speaker table per supported channel count and returns a pointer to the one
 * that matches. The tables are shared by all devices, so callers get the same address each time
 * and must not free it. Entries stand in output channel order, while their first field is the
 * channel id; the two part ways where a layout skips ids.
 */
#include "AudioMixerDevice.h"

namespace Audio
{
	namespace
	{
		// Built at library load, before any device can ask for them; never changed afterwards.
		const TArray<FSpeakerPositionInfo> MonoPositions{{0, 0.0f, 0.0f, 1.0f}};

		const TArray<FSpeakerPositionInfo> StereoPositions{{0, 330.0f, 0.0f, 1.0f}, {1, 30.0f, 0.0f, 1.0f}};

		// Index and id differ here: the third output channel, index 2, has id 4 (back left).
		const TArray<FSpeakerPositionInfo> QuadPositions{
			{0, 315.0f, 0.0f, 1.0f}, {1, 45.0f, 0.0f, 1.0f}, {4, 225.0f, 0.0f, 1.0f}, {5, 135.0f, 0.0f, 1.0f}};

		const TArray<FSpeakerPositionInfo> FiveOnePositions{{0, 330.0f, 0.0f, 1.0f}, {1, 30.0f, 0.0f, 1.0f},
			{2, 0.0f, 0.0f, 1.0f}, {3, 0.0f, 0.0f, 1.0f}, {4, 250.0f, 0.0f, 1.0f}, {5, 110.0f, 0.0f, 1.0f}};

		// The ring of the decoder's virtual speakers.
		const TArray<FSpeakerPositionInfo> SevenOnePositions{{0, 330.0f, 0.0f, 1.0f}, {1, 30.0f, 0.0f, 1.0f},
			{2, 0.0f, 0.0f, 1.0f}, {3, 0.0f, 0.0f, 1.0f}, {4, 210.0f, 0.0f, 1.0f}, {5, 150.0f, 0.0f, 1.0f},
			{9, 250.0f, 0.0f, 1.0f}, {10, 110.0f, 0.0f, 1.0f}};

		const TArray<FSpeakerPositionInfo> SevenOneFourPositions{{0, 330.0f, 0.0f, 1.0f}, {1, 30.0f, 0.0f, 1.0f},
			{2, 0.0f, 0.0f, 1.0f}, {3, 0.0f, 0.0f, 1.0f}, {4, 210.0f, 0.0f, 1.0f}, {5, 150.0f, 0.0f, 1.0f},
			{9, 250.0f, 0.0f, 1.0f}, {10, 110.0f, 0.0f, 1.0f}, {12, 315.0f, 45.0f, 1.0f}, {14, 45.0f, 45.0f, 1.0f},
			{15, 225.0f, 45.0f, 1.0f}, {17, 135.0f, 45.0f, 1.0f}};
	}

	const TArray<FSpeakerPositionInfo>* FMixerDevice::GetDefaultPositionMap(int32 NumChannels) const
	{
		switch (NumChannels)
		{
		case 1: return &MonoPositions;
		case 2: return &StereoPositions;
		case 4: return &QuadPositions;
		case 6: return &FiveOnePositions;
		case 8: return &SevenOnePositions;
		case 12: return &SevenOneFourPositions;
		// Counts such as 3 or 5 have no table, so callers must test for null.
		default: return nullptr;
		}
	}
}
