// The source mixer: a still source as pan's closed form, gliding gains, fades, near field and
// air through the mix, steady blocks without allocation, and the spectrum of a moving source.
#include "AmbisonicsFormat.h"
#include "AmbisonicsSourceMixer.h"
#include "Memory/Memory.h"
#include "Assertions/CheckRecorder.h"
#include "SphericalHarmonicsClosedForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace SoundFieldRendering;

namespace
{
	constexpr double Pi = 3.14159265358979323846;
	constexpr float SampleRate = 48000.0f;

	FAmbisonicsDistanceModel Flat()
	{
		FAmbisonicsDistanceModel Model;
		Model.Curve = EAmbisonicsDistanceCurve::None;
		return Model;
	}

	FAmbisonicsSourceBlock Block(int Slot, const float* Samples, float Azimuth, float Elevation = 0.0f)
	{
		FAmbisonicsSourceBlock Source;
		Source.Slot = Slot;
		Source.Samples = Samples;
		Source.Parameters.Direction = FClockwiseDegrees{Azimuth, Elevation};
		return Source;
	}

	TEST(SourceMixer, AStillPointSourceIsPansClosedForm)
	{
		const float Directions[][2] = {{0.0f, 0.0f}, {30.0f, 0.0f}, {-110.0f, 15.0f}, {135.0f, -40.0f}, {270.0f, 80.0f}};
		for (int Order = 0; Order <= MaxAmbisonicOrder; ++Order)
		{
			for (const auto& Direction : Directions)
			{
				FAmbisonicsSourceMixer Mixer;
				ASSERT_TRUE(Mixer.Prepare(4, Order, 64, SampleRate, Flat()));
				const int N = Mixer.GetNumChannels();
				const std::vector<float> Ones(64, 1.0f);
				const FAmbisonicsSourceBlock Source = Block(2, Ones.data(), Direction[0], Direction[1]);
				std::vector<float> Bus(64 * N, 0.0f);
				ASSERT_TRUE(Mixer.Mix(&Source, 1, 64, Bus.data())); // the fade in
				std::fill(Bus.begin(), Bus.end(), 0.0f);
				ASSERT_TRUE(Mixer.Mix(&Source, 1, 64, Bus.data()));
				// pan's convention: clockwise degrees are counter-clockwise radians negated.
				const std::vector<double> Expected =
					TestSupport::Sn3dGains(Order, -Direction[0] * Pi / 180.0, Direction[1] * Pi / 180.0);
				for (int Frame = 0; Frame < 64; Frame += 21)
				{
					for (int Channel = 0; Channel < N; ++Channel)
					{
						EXPECT_NEAR(Bus[Frame * N + Channel], Expected[Channel], 1e-6)
							<< "order " << Order << ", az " << Direction[0] << ", el " << Direction[1] << ", channel " << Channel;
					}
				}
			}
		}
	}

	TEST(SourceMixer, GainsGlideFromTheLastBlocksToThisBlocksWithExactEnds)
	{
		const int Order = 3, N = 16;
		for (const int NumFrames : {2, 3, 64, 256, 1000})
		{
			FAmbisonicsSourceMixer Mixer;
			ASSERT_TRUE(Mixer.Prepare(2, Order, 1024, SampleRate, Flat()));
			const std::vector<float> Ones(NumFrames, 1.0f);
			// Blocks: a start (fades in from silence), a turn, a change of gain, a stop.
			const float Azimuths[] = {40.0f, 100.0f, 100.0f, 100.0f};
			const float Gains[] = {1.0f, 1.0f, 0.25f, 0.25f};
			std::vector<float> Before(N, 0.0f);
			for (int Index = 0; Index < 4; ++Index)
			{
				FAmbisonicsSourceBlock Source = Block(1, Ones.data(), Azimuths[Index], 10.0f);
				Source.Parameters.Gain = Gains[Index];
				Source.bStopping = Index == 3;
				std::vector<float> After(N, 0.0f);
				if (Index < 3)
				{
					const std::vector<double> Y =
						TestSupport::Sn3dGains(Order, -Azimuths[Index] * Pi / 180.0, 10.0 * Pi / 180.0);
					for (int Channel = 0; Channel < N; ++Channel)
					{
						After[Channel] = float(Y[Channel] * Gains[Index]);
					}
				}
				std::vector<float> Bus(NumFrames * N, 0.0f);
				ASSERT_TRUE(Mixer.Mix(&Source, 1, NumFrames, Bus.data()));
				for (int Channel = 0; Channel < N; ++Channel)
				{
					// The ends exactly (the gains themselves, computed by the module, are within 1e-6 of Y).
					if (Index == 0)
					{
						EXPECT_EQ(Bus[Channel], 0.0f) << "fades in from silence";
					}
					if (Index == 3)
					{
						EXPECT_EQ(Bus[(NumFrames - 1) * N + Channel], 0.0f) << "fades out to silence";
					}
					EXPECT_NEAR(Bus[Channel], Before[Channel], 1e-6);
					EXPECT_NEAR(Bus[(NumFrames - 1) * N + Channel], After[Channel], 1e-6);
					for (int Frame = 0; Frame < NumFrames; ++Frame)
					{
						const double T = double(Frame) / (NumFrames - 1);
						ASSERT_NEAR(Bus[Frame * N + Channel], Before[Channel] * (1.0 - T) + After[Channel] * T, 2e-6)
							<< "block " << Index << ", frame " << Frame << ", channel " << Channel;
					}
				}
				// The next block starts at exactly this one's last frame.
				for (int Channel = 0; Channel < N; ++Channel)
				{
					Before[Channel] = Bus[(NumFrames - 1) * N + Channel];
				}
			}
		}
	}

	TEST(SourceMixer, EndsAreTheExactGainsOfTheBlocks)
	{
		// A block's last frame is the next block's first, bit for bit, and equals the gains of
		// a steady block of that direction.
		FAmbisonicsSourceMixer Moving, Still;
		ASSERT_TRUE(Moving.Prepare(1, 5, 128, SampleRate, Flat()));
		ASSERT_TRUE(Still.Prepare(1, 5, 128, SampleRate, Flat()));
		const std::vector<float> Ones(128, 1.0f);
		std::vector<float> Last(36), StillBus(128 * 36), Bus(128 * 36);
		for (int Index = 0; Index < 5; ++Index)
		{
			const FAmbisonicsSourceBlock Source = Block(0, Ones.data(), 20.0f * Index, 5.0f * Index);
			std::fill(Bus.begin(), Bus.end(), 0.0f);
			ASSERT_TRUE(Moving.Mix(&Source, 1, 128, Bus.data()));
			std::fill(StillBus.begin(), StillBus.end(), 0.0f);
			Still.Reset();
			ASSERT_TRUE(Still.Mix(&Source, 1, 128, StillBus.data()));
			for (int Channel = 0; Channel < 36; ++Channel)
			{
				if (Index > 0)
				{
					ASSERT_EQ(Bus[Channel], Last[Channel]) << "block " << Index << ", channel " << Channel;
				}
				ASSERT_EQ(Bus[127 * 36 + Channel], StillBus[127 * 36 + Channel]);
				Last[Channel] = Bus[127 * 36 + Channel];
			}
		}
	}

	TEST(SourceMixer, SteadyBlocksAllocateNothing)
	{
		FAmbisonicsDistanceModel Model;
		Model.bAirAbsorption = true;
		FAmbisonicsSourceMixer Mixer;
		ASSERT_TRUE(Mixer.Prepare(8, 3, 256, SampleRate, Model));
		std::vector<float> Samples(256, 0.5f), Bus(256 * 16, 0.0f);
		std::vector<FAmbisonicsSourceBlock> Sources;
		for (int Slot = 0; Slot < 8; ++Slot)
		{
			Sources.push_back(Block(Slot, Samples.data(), 45.0f * Slot));
			Sources.back().Parameters.bNearField = Slot % 2 == 0;
			Sources.back().Parameters.Distance = 0.5f + Slot;
			Sources.back().Parameters.Spread = 20.0f * Slot;
		}
		const FScopedAllocationCounter Counter;
		for (int Index = 0; Index < 10; ++Index)
		{
			Sources[Index % 8].Parameters.Direction.Azimuth += 3.0f;
			ASSERT_TRUE(Mixer.Mix(Sources.data(), 8, 256 - Index, Bus.data()));
		}
		EXPECT_EQ(Counter.Allocations(), 0u);
	}

	// Signal under a Blackman–Harris 7-term window (side lobes below −180 dB).
	std::vector<double> Windowed(std::vector<double> Signal)
	{
		static const double Coefficients[] = {0.27105140069342, 0.43329793923448, 0.21812299954311,
			0.06592544638803, 0.01081174209837, 0.00077658482522, 0.00001388721735};
		const size_t Size = Signal.size();
		for (size_t Index = 0; Index < Size; ++Index)
		{
			double Window = 0.0;
			for (int Term = 0; Term < 7; ++Term)
			{
				Window += (Term % 2 ? -1.0 : 1.0) * Coefficients[Term] * std::cos(2.0 * Pi * Term * Index / Size);
			}
			Signal[Index] *= Window;
		}
		return Signal;
	}

	// |DFT| at bin K, the phasor stepped by multiplication and renewed every 256 samples.
	double Magnitude(const std::vector<double>& Signal, int K)
	{
		const size_t Size = Signal.size();
		std::complex<double> Sum = 0.0;
		const std::complex<double> Step = std::polar(1.0, -2.0 * Pi * K / Size);
		std::complex<double> Phasor = 1.0;
		for (size_t Index = 0; Index < Size; ++Index)
		{
			if (Index % 256 == 0)
			{
				Phasor = std::polar(1.0, -2.0 * Pi * double(K) * Index / Size);
			}
			Sum += Signal[Index] * Phasor;
			Phasor *= Step;
		}
		return std::abs(Sum);
	}

	TEST(SourceMixer, AMovingSineHasNoContentAboveFourKilohertz)
	{
		// 500 Hz, 180°/s round the horizon, the program's 1024-frame blocks, order 3.
		const int Order = 3, N = 16, BlockFrames = 1024, NumBlocks = 8;
		const int Total = BlockFrames * NumBlocks;
		FAmbisonicsSourceMixer Mixer;
		ASSERT_TRUE(Mixer.Prepare(1, Order, BlockFrames, SampleRate, Flat()));
		std::vector<float> Bus(size_t(Total) * N, 0.0f);
		std::vector<float> Sine(Total);
		for (int Frame = 0; Frame < Total; ++Frame)
		{
			Sine[Frame] = float(std::sin(2.0 * Pi * 500.0 * Frame / SampleRate));
		}
		for (int Index = 0; Index < NumBlocks; ++Index)
		{
			// Each block ends where the source is at its last frame.
			const float Azimuth = float(180.0 * (Index * BlockFrames + BlockFrames - 1) / SampleRate);
			const FAmbisonicsSourceBlock Source = Block(0, Sine.data() + Index * BlockFrames, Azimuth);
			ASSERT_TRUE(Mixer.Mix(&Source, 1, BlockFrames, Bus.data() + size_t(Index) * BlockFrames * N));
		}
		// The analysis skips the first block's fade in: 4 blocks from the second on.
		const int Start = BlockFrames, Length = 4 * BlockFrames;
		const int FirstBin = int(std::ceil(4000.0 * Length / SampleRate));
		auto Channel = [&](int Index) {
			std::vector<double> Signal(Length);
			for (int Frame = 0; Frame < Length; ++Frame)
			{
				Signal[Frame] = Bus[size_t(Start + Frame) * N + Index];
			}
			return Windowed(Signal);
		};
		// Every channel is held to the peak of W, which carries the sine at full level.
		double Peak = 0.0;
		const std::vector<double> W = Channel(0);
		for (int Bin = 30; Bin < 60; ++Bin)
		{
			Peak = std::max(Peak, Magnitude(W, Bin));
		}
		ASSERT_GT(Peak, 100.0);
		for (const int Index : {0, 1, 3, 4, 8, 9, 15})
		{
			const std::vector<double> Signal = Channel(Index);
			double Above = 0.0;
			for (int Bin = FirstBin; Bin < Length / 2; Bin += 2)
			{
				Above = std::max(Above, Magnitude(Signal, Bin));
			}
			EXPECT_LT(20.0 * std::log10(Above / Peak), -96.0) << "channel " << Index;
		}
	}
}
