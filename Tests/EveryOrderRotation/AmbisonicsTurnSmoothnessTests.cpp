// A head turning at constant speed, rotated block by block: no zipper above the signal, and the
// same output whatever the block size.
#include "AmbisonicsFormat.h"
#include "AmbisonicsRotationTestSupport.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace RotationTesting;

namespace
{
	constexpr double SampleRate = 48000.0;
	constexpr int NumFrames = 16384;
	constexpr int BlockSizes[] = {1, 7, 64, 256, 1000, 1024, 4096};

	// The orientation at a frame of a turn at DegreesPerSecond about a tilted axis.
	FQuat OrientationAt(double DegreesPerSecond, int64_t Frame)
	{
		const FQuat Tilt = AboutAxis(0.6, 0.0, 0.8, 20.0);
		return Multiply(AboutAxis(0.0, 0.28, 0.96, DegreesPerSecond * double(Frame) / SampleRate), Tilt);
	}

	// A 500 Hz sine of amplitude 0.5 from one direction, at Order.
	std::vector<float> SineWave(int Order)
	{
		const std::vector<float> Gains = GainsOf(FGainAngles{0.3f, 0.2f}, Order);
		std::vector<float> Frames(size_t(NumFrames) * Gains.size());
		for (int Frame = 0; Frame < NumFrames; ++Frame)
		{
			const float Sample = float(0.5 * std::sin(2.0 * std::numbers::pi * 500.0 * Frame / SampleRate));
			for (size_t Channel = 0; Channel < Gains.size(); ++Channel)
			{
				Frames[Frame * Gains.size() + Channel] = Gains[Channel] * Sample;
			}
		}
		return Frames;
	}

	std::vector<float> Turned(const std::vector<float>& In, int Order, double DegreesPerSecond, int BlockSize)
	{
		const int NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		std::vector<float> Out(In.size());
		FAmbisonicsRotator Rotator;
		for (int First = 0; First < NumFrames; First += BlockSize)
		{
			const int Count = std::min(BlockSize, NumFrames - First);
			const size_t Offset = size_t(First) * NumChannels;
			EXPECT_TRUE(Rotator.Rotate(In.data() + Offset, Count * NumChannels, Out.data() + Offset, Count * NumChannels,
				NumChannels, OrientationAt(DegreesPerSecond, First), OrientationAt(DegreesPerSecond, First + Count)));
		}
		return Out;
	}

	double Decibels(double Ratio)
	{
		return 20.0 * std::log10(std::max(Ratio, 1e-30));
	}
}

// Orders 1, 3 and 5, turning at 36°/s and 180°/s, at every block size: the content above 4 kHz
// of the degree's outer channels (m = ±l, which a turn modulates most), high-passed and peaking
// in time, stays below the 16-bit floor, −96 dB re the output's peak; and every block size gives the output of the 4096-frame
// blocks to within −120 dB re its peak.
TEST(AmbisonicsTurnSmoothness, NoZipperAndNoBlockSizeInTheOutput)
{
	int NumCases = 0;
	for (const int Order : {1, 3, 5})
	{
		const int NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		const std::vector<float> In = SineWave(Order);
		for (const double Speed : {36.0, 180.0})
		{
			const std::vector<float> Reference = Turned(In, Order, Speed, 4096);
			double Peak = 0.0;
			for (const float Sample : Reference)
			{
				Peak = std::max(Peak, double(std::abs(Sample)));
			}
			for (const int BlockSize : BlockSizes)
			{
				const std::vector<float> Out = Turned(In, Order, Speed, BlockSize);
				double Difference = 0.0;
				for (size_t Sample = 0; Sample < Out.size(); ++Sample)
				{
					Difference = std::max(Difference, double(std::abs(Out[Sample] - Reference[Sample])));
				}
				EXPECT_LE(Decibels(Difference / Peak), -120.0)
					<< "order " << Order << ", " << Speed << "°/s, blocks of " << BlockSize;
				double High = 0.0;
				for (const int Channel : {Order * Order, Order * Order + 2 * Order, 1})
				{
					High = std::max(High, TestSupport::PeakAbove(Out.data() + Channel, NumFrames, NumChannels, SampleRate, 4000.0));
				}
				EXPECT_LE(Decibels(High / Peak), -96.0) << "order " << Order << ", " << Speed << "°/s, blocks of " << BlockSize;
				RecordProperty("HighBandDb_Order" + std::to_string(Order) + "_" + std::to_string(int(Speed)) + "_Block"
						+ std::to_string(BlockSize),
					std::to_string(Decibels(High / Peak)));
				++NumCases;
			}
		}
	}
	EXPECT_EQ(NumCases, 3 * 2 * 7);
}

// A turn that stops and starts again: the output moves on without a jump at either change.
// From one frame to the next a plane wave moves by at most one frame's turn at the faster speed
// (and a little for the interpolation), whatever the block size.
TEST(AmbisonicsTurnSmoothness, StartingAndStoppingMakesNoJump)
{
	for (const int BlockSize : {7, 256, 1000})
	{
		const std::vector<float> In = [] {
			const std::vector<float> Gains = GainsOf(FGainAngles{0.3f, 0.2f}, 3);
			std::vector<float> Frames;
			for (int Frame = 0; Frame < 8192; ++Frame)
			{
				Frames.insert(Frames.end(), Gains.begin(), Gains.end());
			}
			return Frames;
		}();
		// Still for 2000 frames, 180°/s for 3000, still again.
		const auto At = [](int Frame)
		{ return OrientationAt(180.0, std::clamp(Frame, 2000, 5000) - 2000); };
		std::vector<float> Out(In.size());
		FAmbisonicsRotator Rotator;
		for (int First = 0; First < 8192; First += BlockSize)
		{
			const int Count = std::min(BlockSize, 8192 - First);
			Rotator.Rotate(In.data() + First * 16, Count * 16, Out.data() + First * 16, Count * 16, 16, At(First),
				At(First + Count));
		}
		const double FrameRadians = 180.0 / SampleRate * std::numbers::pi / 180.0;
		double Largest = 0.0;
		for (int Frame = 1; Frame < 8192; ++Frame)
		{
			double Step = 0.0;
			for (int Channel = 1; Channel < 16; ++Channel)
			{
				Step = std::max(Step, double(std::abs(Out[Frame * 16 + Channel] - Out[(Frame - 1) * 16 + Channel])));
			}
			Largest = std::max(Largest, Step);
		}
		// A gain of degree l changes by at most l times the turn: 3 × one frame's turn.
		EXPECT_LE(Largest, 3.0 * FrameRadians * 1.5) << "blocks of " << BlockSize;
		// And it ends where the turn ended.
		const std::vector<float> Expected = GainsOf(DirectionOf(RotationTesting::Turned(At(8192), UnitVector(FGainAngles{0.3f, 0.2f}))), 3);
		for (int Channel = 0; Channel < 16; ++Channel)
		{
			EXPECT_NEAR(Out[8191 * 16 + Channel], Expected[Channel], 1e-5) << "blocks of " << BlockSize;
		}
	}
}
