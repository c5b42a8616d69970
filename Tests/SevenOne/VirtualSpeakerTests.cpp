/*
 * Checks what a decoder holds before its first decode, and the static data and lookups it relies
 * on. The constructor turns a table of nine speaker positions into a matrix of 9 rows by 4
 * channels, then folds the front and back centres into their neighbouring pairs and clears their
 * rows. Several values are compared exactly, because the precision and order of the rounding
 * decide the last bit. The position lookups go through the global engine to its main mixer device,
 * so those tests control which engine is current.
 */
#include "SoundFieldDecoder.h"

#include "DecoderTestSupport.h"
#include "Memory/Memory.h"
#include "MainMixerDevice.h"
#include "Assertions/CheckRecorder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TestSupport;

TEST(DecoderState, VirtualSpeakerGainsAreTheFoldedRing)
{
	// Rows by entry to six significant digits: FL, FR, FC, LFE, BL, BR, SL, SR, BC.
	const float Expected[9][4] = {
		{0.645185f, -0.188982f, 0.0f, 0.594548f},
		{0.645185f, 0.188982f, 0.0f, 0.594548f},
		{0.0f, 0.0f, 0.0f, 0.0f},
		{0.0f, 0.0f, 0.0f, 0.0f},
		{0.645185f, -0.188982f, 0.0f, -0.594548f},
		{0.645185f, 0.188982f, 0.0f, -0.594548f},
		{0.377964f, -0.355170f, 0.0f, -0.129271f},
		{0.377964f, 0.355170f, 0.0f, -0.129271f},
		{0.0f, 0.0f, 0.0f, 0.0f},
	};
	// Example for the front left, channel 3: cos(330°) · 0.377964 = 0.327327, plus the front
	// centre's 0.377964 · 0.707 = 0.267221, gives 0.594548.
	const FSoundFieldDecoder Decoder;
	ASSERT_EQ(Decoder.VirtualSpeakerGains.Num(), 36);
	for (int Row = 0; Row < 9; ++Row)
	{
		for (int Channel = 0; Channel < 4; ++Channel)
		{
			// The table is rounded to six decimals, which alone can be off by 5e-7.
			EXPECT_NEAR(Decoder.VirtualSpeakerGains.GetData()[Row * 4 + Channel], Expected[Row][Channel], 6e-7)
				<< "row " << Row << " channel " << Channel;
		}
	}
	// Rows 2, 3 and 8 and every channel 2 are exactly zero.
	for (int Channel = 0; Channel < 4; ++Channel)
	{
		// A comparison by bits also rules out −0, which the plain comparison of channel 2 further
		// down would accept.
		EXPECT_TRUE(SameBits(Decoder.VirtualSpeakerGains.GetData()[2 * 4 + Channel], 0.0f));
		EXPECT_TRUE(SameBits(Decoder.VirtualSpeakerGains.GetData()[3 * 4 + Channel], 0.0f));
		EXPECT_TRUE(SameBits(Decoder.VirtualSpeakerGains.GetData()[8 * 4 + Channel], 0.0f));
	}
	for (int Row = 0; Row < 9; ++Row)
	{
		EXPECT_EQ(Decoder.VirtualSpeakerGains.GetData()[Row * 4 + 2], 0.0f);
	}
}

TEST(DecoderState, TheFoldUsesSinglePrecisionPointSevenOSeven)
{
	const FSoundFieldDecoder Decoder;
	const float* Gains = Decoder.VirtualSpeakerGains.GetData();
	// 0.37796447 · (1 + 0.7070000171661377) rounded once: 0x1.4a55bcp-1, not the float nearest
	// to the seven-digit 0.6451854, and not what √2/2 would give.
	EXPECT_EQ(Gains[0], 0x1.4a55bcp-1f);
	EXPECT_EQ(Gains[0], 0.64518535f);
	EXPECT_NE(Gains[0], 0.6451854f);
	// Both terms are widened to double and rounded to float once at the end. Rounding the product
	// first could change the last bit.
	EXPECT_EQ(Gains[0], static_cast<float>(double(0.37796447f) + double(0.37796447f) * 0.7070000171661377));
	EXPECT_NE(Gains[0], static_cast<float>(double(0.37796447f) + double(0.37796447f) * 0.7071067811865476));

	// Channel 3 of the back pair: the back centre's −0.37796447 shared at 0.707 into cos(210°) · 0.378.
	const float BackLeftX = (cosf(210.0f * 0.017453292f) * 1.0f) * 0.37796447f;
	const float BackCentreX = (cosf(180.0f * 0.017453292f) * 1.0f) * 0.37796447f;
	EXPECT_EQ(Gains[4 * 4 + 3], static_cast<float>(double(BackLeftX) + double(BackCentreX) * 0.7070000171661377));
	// The side speakers are not folded.
	EXPECT_EQ(Gains[6 * 4 + 1], (1.0f * sinf(250.0f * 0.017453292f)) * 0.37796447f);
	EXPECT_EQ(Gains[7 * 4 + 3], (cosf(110.0f * 0.017453292f) * 1.0f) * 0.37796447f);
}

TEST(DecoderState, FreshDecoderStartsFromTheBuiltGains)
{
	const FSoundFieldDecoder Decoder;
	EXPECT_TRUE(Decoder.CurrentSpeakerGains == Decoder.VirtualSpeakerGains);
	// The two matrices are equal but have separate storage, so rotating the current gains cannot
	// alter the built ones.
	EXPECT_NE(Decoder.CurrentSpeakerGains.GetData(), Decoder.VirtualSpeakerGains.GetData());
	EXPECT_EQ(Decoder.PreviousSpeakerGains.Num(), 0);
	EXPECT_EQ(Decoder.SevenOneScratchBuffer.Num(), 0);
	EXPECT_EQ(Decoder.MixdownChannelMap.Num(), 0);
	EXPECT_EQ(Decoder.SpeakerGainLerp.GetDeltaBuffer().Num(), 0);
	// No real angle in radians comes near −999, so the first decode sees a change of orientation.
	EXPECT_EQ(Decoder.LastListenerAngles.first, -999.0);
	EXPECT_EQ(Decoder.LastListenerAngles.second, -999.0);
}

TEST(DecoderState, ConstructionReportsNothing)
{
	FScopedCheckRecorder Recorder;
	const FSoundFieldDecoder Decoder;
	EXPECT_TRUE(Recorder.IsEmpty());
}

TEST(DecoderState, StaticData)
{
	const auto& Table = FSoundFieldDecoder::VirtualSpeakerLocationsHorzOnly;
	ASSERT_EQ(Table.Num(), 9);
	EXPECT_EQ(Table.Max(), 9); // storage for exactly nine entries
	// Listed in the order of the matrix rows, which is not the order of the channel numbers: rows
	// 6 to 8 hold channels 9, 10 and 8.
	const struct { int Channel; float Azimuth; } Expected[] = {
		{0, 330}, {1, 30}, {2, 0}, {3, -1}, {4, 210}, {5, 150}, {9, 250}, {10, 110}, {8, 180}};
	for (int Entry = 0; Entry < 9; ++Entry)
	{
		EXPECT_EQ(Table.GetData()[Entry].Channel, Expected[Entry].Channel);
		EXPECT_EQ(Table.GetData()[Entry].Azimuth, Expected[Entry].Azimuth);
		EXPECT_EQ(Table.GetData()[Entry].Elevation, 0.0f);
		EXPECT_EQ(Table.GetData()[Entry].Radius, 1.0f);
	}
	for (int Lane = 0; Lane < 4; ++Lane)
	{
		// The double nearest to 0.707 would differ. The constant is the float widened to double,
		// as the next line confirms.
		EXPECT_EQ(FSoundFieldDecoder::Sqrt2Over2Vec[Lane], 0.7070000171661377);
		EXPECT_EQ(FSoundFieldDecoder::Sqrt2Over2Vec[Lane], static_cast<double>(0.707f));
	}
}

TEST(DecoderState, DefaultChannelPositionsComeFromTheMainMixerDevice)
{
	FScopedCheckRecorder Recorder;
	TestSupport::FMainMixerDevice Main;
	for (int NumChannels = -1; NumChannels <= 16; ++NumChannels)
	{
		// Compares pointers, so the lookup must hand out the device's own map and not a copy. The
		// range includes counts without a layout, where both sides must agree too.
		EXPECT_EQ(FSoundFieldDecoder::GetDefaultChannelPositions(NumChannels),
			Main.Device.GetDefaultPositionMap(NumChannels))
			<< NumChannels;
	}
	const TArray<FSpeakerPositionInfo>* SevenOneFour = FSoundFieldDecoder::GetDefaultChannelPositions(12);
	ASSERT_NE(SevenOneFour, nullptr);
	EXPECT_EQ(SevenOneFour->Num(), 12);
	EXPECT_EQ(FSoundFieldDecoder::GetDefaultChannelPositions(3), nullptr);
	EXPECT_TRUE(Recorder.IsEmpty());
}

TEST(DecoderState, DefaultChannelPositionsWithoutEngineOrDeviceAreNull)
{
	FScopedCheckRecorder Recorder;
	// The engine is global, so it is put back for the tests that follow. The checks in between are
	// EXPECTs, which do not leave the function early and skip that.
	FEngine* Saved = GEngine;
	GEngine = nullptr;
	EXPECT_EQ(FSoundFieldDecoder::GetDefaultChannelPositions(2), nullptr);
	FEngine EngineWithoutDevice;
	GEngine = &EngineWithoutDevice;
	EXPECT_EQ(FSoundFieldDecoder::GetDefaultChannelPositions(2), nullptr);
	GEngine = Saved;
	EXPECT_TRUE(Recorder.IsEmpty());
}

TEST(DecoderState, LookingUpDefaultPositionsAllocatesNothing)
{
	// Created before the counter so that its own allocations are not counted.
	TestSupport::FMainMixerDevice Main;
	FScopedAllocationCounter Counter;
	// 5 has no default layout, so the failing lookup is covered as well.
	for (int NumChannels : {1, 2, 4, 6, 8, 12, 5})
	{
		(void)FSoundFieldDecoder::GetDefaultChannelPositions(NumChannels);
	}
	EXPECT_EQ(Counter.Allocations(), 0u);
}
