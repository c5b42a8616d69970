#include "AmbisonicsFormat.h"
#include "DecoderDesignTestSupport.h"
#include "DecoderMetrics.h"
#include "DualBandDecoder.h"
#include "Memory/Memory.h"
#include "RandomSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace
{
	using FQuat = Vy::Math::TQuat<double>;

	// Loudspeaker t-designs of degree 2N + 1, where the energy and velocity vectors of a sampling
	// decoder are exact at every direction.
	std::vector<FDesignSpeaker> DesignArray(int32 Order)
	{
		constexpr int32 NumPoints[] = {0, 17, 29, 46, 64, 90};
		return MakeSphericalDesignLayout(NumPoints[Order], 2 * Order + 1);
	}

	// One speaker taking W times Gain: a band's response made audible.
	FDecoderDesign WOnly(float Gain)
	{
		FDecoderDesign Design;
		Design.Order = 1;
		Design.NumSpeakers = 1;
		Design.Gains = {Gain, 0.0f, 0.0f, 0.0f};
		Design.ExactGains = {Gain, 0.0, 0.0, 0.0};
		return Design;
	}

	FAmbisonicsSoundfieldBuffer Packet(int32 NumChannels, AlignedFloatBuffer Samples)
	{
		FAmbisonicsSoundfieldBuffer Result;
		Result.NumChannels = NumChannels;
		Result.AudioBuffer = std::move(Samples);
		return Result;
	}

	AlignedFloatBuffer Zeros(int32 NumSamples)
	{
		AlignedFloatBuffer Buffer;
		Buffer.AddZeroed(NumSamples);
		return Buffer;
	}

	// The impulse response of a one-speaker decoder to an impulse in W.
	std::vector<double> ImpulseResponse(const FDualBandDesign& Design, double SampleRate, int32 NumFrames)
	{
		FDualBandDecoder Decoder(Design, SampleRate, EDualBandForm::TwoMatrices);
		AlignedFloatBuffer Impulse = Zeros(4 * NumFrames);
		Impulse.GetData()[0] = 1.0f;
		AlignedFloatBuffer Output = Zeros(NumFrames);
		EXPECT_TRUE(Decoder.Decode(Packet(4, Impulse), FQuat::Identity, Output));
		return {Output.GetData(), Output.GetData() + NumFrames};
	}

	std::complex<double> Spectrum(const std::vector<double>& Response, double Hz, double SampleRate)
	{
		std::complex<double> Sum = 0.0;
		for (size_t Index = 0; Index < Response.size(); ++Index)
		{
			Sum += Response[Index] * std::polar(1.0, -2.0 * std::numbers::pi * Hz * static_cast<double>(Index) / SampleRate);
		}
		return Sum;
	}

	std::complex<double> Evaluate(const FBiquadCoefficients& Filter, double Hz, double SampleRate)
	{
		const std::complex<double> Z1 = std::polar(1.0, -2.0 * std::numbers::pi * Hz / SampleRate);
		return (Filter.B0 + Filter.B1 * Z1 + Filter.B2 * Z1 * Z1) / (1.0 + Filter.A1 * Z1 + Filter.A2 * Z1 * Z1);
	}

	double Decibels(std::complex<double> Value) { return 20.0 * std::log10(std::abs(Value)); }

	struct FCrossoverCase
	{
		double SampleRate;
		double CrossoverHz;
	};
	constexpr FCrossoverCase CrossoverCases[] = {{48000.0, 400.0}, {44100.0, 400.0}, {48000.0, 150.0}, {96000.0, 700.0}};

	// The coefficients: both bands −6 dB and in phase at the crossover, in phase everywhere,
	// their sum of magnitude 1 and equal to the first-order all-pass they promise.
	TEST(PhaseMatchedCrossover, BandsAreInPhaseAndSumToTheFirstOrderAllPass)
	{
		for (const FCrossoverCase& Case : CrossoverCases)
		{
			const FPhaseMatchedCrossover Crossover = MakePhaseMatchedCrossover(Case.CrossoverHz, Case.SampleRate);
			EXPECT_NEAR(Decibels(Evaluate(Crossover.Low, Case.CrossoverHz, Case.SampleRate)), -6.0206, 1e-4);
			EXPECT_NEAR(Decibels(Evaluate(Crossover.High, Case.CrossoverHz, Case.SampleRate)), -6.0206, 1e-4);
			const double A = Crossover.AllPassCoefficient;
			for (double Hz = 20.0; Hz <= 20000.0; Hz *= 1.1)
			{
				const std::complex<double> Low = Evaluate(Crossover.Low, Hz, Case.SampleRate);
				const std::complex<double> High = Evaluate(Crossover.High, Hz, Case.SampleRate);
				const std::complex<double> Z1 = std::polar(1.0, -2.0 * std::numbers::pi * Hz / Case.SampleRate);
				EXPECT_LT(std::abs(Low + High - (A + Z1) / (1.0 + A * Z1)), 1e-12) << Hz << " Hz";
				EXPECT_LT(std::abs(std::arg(Low / High)), 1e-9) << Hz << " Hz";
			}
		}
	}

	// The decoder's own bands in single precision, from an impulse: low plus high within
	// 0.01 dB of flat from 20 Hz to 20 kHz, the low band alone following its closed form.
	TEST(DualBandDecoder, LowPlusHighBandIsAnAllPassWithinAHundredthOfADecibel)
	{
		constexpr int32 NumFrames = 16384;
		for (const FCrossoverCase& Case : CrossoverCases)
		{
			const std::vector<double> Sum =
				ImpulseResponse(MakeDualBandDesign(WOnly(1.0f), WOnly(1.0f), Case.CrossoverHz), Case.SampleRate, NumFrames);
			const std::vector<double> LowOnly =
				ImpulseResponse(MakeDualBandDesign(WOnly(1.0f), WOnly(0.0f), Case.CrossoverHz), Case.SampleRate, NumFrames);
			const FPhaseMatchedCrossover Crossover = MakePhaseMatchedCrossover(Case.CrossoverHz, Case.SampleRate);
			int NumFrequencies = 0;
			for (double Hz = 20.0; Hz <= 20000.0; Hz *= 1.05, ++NumFrequencies)
			{
				EXPECT_LT(std::abs(Decibels(Spectrum(Sum, Hz, Case.SampleRate))), 0.01)
					<< Case.SampleRate << " Hz, crossover " << Case.CrossoverHz << ", at " << Hz << " Hz";
				const double Low = Decibels(Spectrum(LowOnly, Hz, Case.SampleRate));
				const double Expected = Decibels(Evaluate(Crossover.Low, Hz, Case.SampleRate));
				EXPECT_NEAR(Low, Expected, Expected > -60.0 ? 0.01 : 1.0) << Hz << " Hz";
			}
			EXPECT_GT(NumFrequencies, 100);
		}
	}

	// On t-designs: the high band's energy vector is max-rE's, rE = Σ 2(n + 1) aₙ aₙ₊₁ / Σ (2n + 1) aₙ²
	// with aₙ = Pₙ(cos(137.9° / (N + 1.51))), the same at every direction and within 10⁻⁴ of
	// its largest possible value, the largest zero of P_{N+1} (the Gauss-Legendre nodes); the
	// low band's velocity vector has length 1 everywhere.
	TEST(DualBandDesign, HighBandIsMaxReAndLowBandKeepsTheVelocityVector)
	{
		for (int32 Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
		{
			const std::vector<FDesignSpeaker> Speakers = DesignArray(Order);
			const std::vector<double> Weights = ComputeOrderWeights(EOrderWeighting::MaxRe, Order);
			double Cross = 0.0;
			double Square = 0.0;
			for (int32 Degree = 0; Degree <= Order; ++Degree)
			{
				Square += (2.0 * Degree + 1.0) * Weights[Degree] * Weights[Degree];
				Cross += Degree < Order ? 2.0 * (Degree + 1.0) * Weights[Degree] * Weights[Degree + 1] : 0.0;
			}
			const double TheoryRe = Cross / Square;
			constexpr double LargestLegendreZero[] = {0.0, 0.5773503, 0.7745967, 0.8611363, 0.9061798, 0.9324695};
			EXPECT_NEAR(TheoryRe, LargestLegendreZero[Order], 1e-4) << "order " << Order;
			for (const EDecoderMethod Method : {EDecoderMethod::Sampling, EDecoderMethod::Epad})
			{
				const FDualBandDesign Design = DesignDualBandDecoder(
					{Method, EOrderWeighting::MaxRe, EGainNormalisation::Energy, Order}, Speakers);
				ASSERT_TRUE(Design.IsValid()) << Design.Error;
				const FDecoderMetrics High = MeasureDecoder(Design.High, Speakers, EMetricRegion::Sphere, 5.0);
				EXPECT_NEAR(High.EnergyVectorLength.Minimum, TheoryRe, 1e-5) << "order " << Order;
				EXPECT_NEAR(High.EnergyVectorLength.Maximum, TheoryRe, 1e-5) << "order " << Order;
				const FDecoderMetrics Low = MeasureDecoder(Design.Low, Speakers, EMetricRegion::Sphere, 5.0);
				EXPECT_NEAR(Low.VelocityVectorLength.Minimum, 1.0, 1e-5) << "order " << Order;
				EXPECT_NEAR(Low.VelocityVectorLength.Maximum, 1.0, 1e-5) << "order " << Order;
				EXPECT_LT(Low.EnergyVectorLength.Mean, High.EnergyVectorLength.Mean) << "order " << Order;
				// Every design's bands differ only by a factor per degree: max-rE's over basic's.
				ASSERT_EQ(Design.HighBandDegreeGains.size(), static_cast<size_t>(Order + 1));
				for (int32 Degree = 1; Degree <= Order; ++Degree)
				{
					EXPECT_NEAR(Design.HighBandDegreeGains[Degree] / Design.HighBandDegreeGains[0], Weights[Degree], 1e-9);
				}
			}
		}
	}

	// Per-degree shelves in front of one matrix against both bands filtered and decoded, over
	// several blocks, unturned and turned, at every order, on a layout with too few speakers
	// for the higher orders (EPAD truncated) and with AllRAD.
	TEST(DualBandDecoder, ShelvesEqualTheTwoMatrixFormWithinOneMillionth)
	{
		const std::vector<FDesignSpeaker> Room = DesignTestSupport::SevenOneFour();
		for (const EDecoderMethod Method : {EDecoderMethod::AllRad, EDecoderMethod::Epad})
		{
			for (int32 Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
			{
				const FDualBandDesign Design =
					DesignDualBandDecoder({Method, EOrderWeighting::MaxRe, EGainNormalisation::Energy, Order}, Room);
				ASSERT_TRUE(Design.IsValid()) << Design.Error;
				FDualBandDecoder Shelves(Design, 48000.0, EDualBandForm::Shelves);
				FDualBandDecoder TwoMatrices(Design, 48000.0, EDualBandForm::TwoMatrices);
				ASSERT_EQ(Shelves.GetForm(), EDualBandForm::Shelves);
				const int32 NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
				for (int Block = 0; Block < 6; ++Block)
				{
					const int32 NumFrames = 100 + 37 * Block;
					const FAmbisonicsSoundfieldBuffer Input =
						Packet(NumChannels, TestSupport::RandomBuffer(NumChannels * NumFrames, 40u + Block));
					const FQuat Rotation = Block < 3 ? FQuat::Identity : FQuat{0.1, -0.2, 0.3, 0.9};
					AlignedFloatBuffer FromShelves = Zeros(NumFrames * 12);
					AlignedFloatBuffer FromMatrices = Zeros(NumFrames * 12);
					ASSERT_TRUE(Shelves.Decode(Input, Rotation, FromShelves));
					ASSERT_TRUE(TwoMatrices.Decode(Input, Rotation, FromMatrices));
					double Largest = 0.0;
					for (int32 Index = 0; Index < FromShelves.Num(); ++Index)
					{
						ASSERT_NEAR(FromShelves.GetData()[Index], FromMatrices.GetData()[Index], 1e-6)
							<< GetDecoderMethodName(Method) << " order " << Order << " block " << Block << " sample " << Index;
						Largest = std::max(Largest, std::abs(static_cast<double>(FromShelves.GetData()[Index])));
					}
					EXPECT_GT(Largest, 0.05);
				}
			}
		}
	}

	// Bands that differ by more than a factor per degree take two matrices; the result is then
	// each band filtered by its half of the crossover.
	TEST(DualBandDecoder, BandsThatDifferByMoreThanOrderGainsTakeTwoMatrices)
	{
		const std::vector<FDesignSpeaker> Room = DesignTestSupport::SevenOne();
		FDecoderDesign Low = DesignDecoder({EDecoderMethod::AllRad, EOrderWeighting::Basic, EGainNormalisation::Energy, 3}, Room);
		FDecoderDesign High = DesignDecoder({EDecoderMethod::Epad, EOrderWeighting::MaxRe, EGainNormalisation::Energy, 3}, Room);
		const FDualBandDesign Design = MakeDualBandDesign(Low, High, 400.0);
		ASSERT_TRUE(Design.IsValid()) << Design.Error;
		EXPECT_TRUE(Design.HighBandDegreeGains.empty());
		FDualBandDecoder Decoder(Design, 48000.0, EDualBandForm::Shelves);
		EXPECT_EQ(Decoder.GetForm(), EDualBandForm::TwoMatrices);
		// A high degree gain changed in one gain of one column only is not a degree gain.
		FDecoderDesign Nudged = Low;
		Nudged.ExactGains[5 * 16 + 9] *= 1.001;
		EXPECT_TRUE(MakeDualBandDesign(Low, Nudged, 400.0).HighBandDegreeGains.empty());
		EXPECT_EQ(MakeDualBandDesign(Low, Low, 400.0).HighBandDegreeGains, std::vector<double>(4, 1.0));
	}

	TEST(DualBandDecoder, SteadyBlocksAllocateNothing)
	{
		const std::vector<FDesignSpeaker> Room = DesignTestSupport::SevenOneFour();
		const FDualBandDesign Design =
			DesignDualBandDecoder({EDecoderMethod::AllRad, EOrderWeighting::MaxRe, EGainNormalisation::Energy, 5}, Room);
		for (const EDualBandForm Form : {EDualBandForm::Shelves, EDualBandForm::TwoMatrices})
		{
			FDualBandDecoder Decoder(Design, 48000.0, Form);
			const FAmbisonicsSoundfieldBuffer Input = Packet(36, TestSupport::RandomBuffer(36 * 256, 9));
			AlignedFloatBuffer Output = Zeros(256 * 12);
			ASSERT_TRUE(Decoder.Decode(Input, FQuat::Identity, Output));
			const FScopedAllocationCounter Counter;
			for (int Block = 0; Block < 8; ++Block)
			{
				ASSERT_TRUE(Decoder.Decode(Input, FQuat{0.0, 0.0, std::sin(0.01 * Block), std::cos(0.01 * Block)}, Output));
			}
			EXPECT_EQ(Counter.Allocations(), 0u);
		}
	}

	TEST(DualBandDecoder, BadInputGetsAReportOrDecodesNothing)
	{
		const std::vector<FDesignSpeaker> Room = DesignTestSupport::SevenOne();
		const FDecoderDesignRequest Request{EDecoderMethod::Sampling, EOrderWeighting::MaxRe, EGainNormalisation::Energy, 2};
		struct FCase
		{
			const char* What;
			FDualBandDesign Design;
			const char* Expected;
		};
		FDecoderDesignRequest Module = Request;
		Module.Weighting = EOrderWeighting::Module;
		const FCase Cases[] = {
			{"the module weighting", DesignDualBandDecoder(Module, Room), "no second band"},
			{"a crossover of 10 Hz", DesignDualBandDecoder(Request, Room, 10.0), "crossover"},
			{"a NaN crossover", DesignDualBandDecoder(Request, Room, std::nan("")), "crossover"},
			{"bands of two orders", MakeDualBandDesign(DesignDecoder(Request, Room), WOnly(1.0f), 400.0), "shape"},
			{"order 6", DesignDualBandDecoder({EDecoderMethod::Sampling, EOrderWeighting::MaxRe, EGainNormalisation::Energy, 6}, Room),
				"order"},
		};
		for (const FCase& Case : Cases)
		{
			EXPECT_FALSE(Case.Design.IsValid()) << Case.What;
			EXPECT_NE(Case.Design.Error.find(Case.Expected), std::string::npos) << Case.What << ": " << Case.Design.Error;
			FDualBandDecoder Decoder(Case.Design, 48000.0);
			AlignedFloatBuffer Output = Zeros(8 * 10);
			EXPECT_FALSE(Decoder.Decode(Packet(9, Zeros(9 * 10)), FQuat::Identity, Output)) << Case.What;
		}
		// A crossover the design allows but this sample rate cannot carry (above half of it).
		FDualBandDecoder TooLow(DesignDualBandDecoder(Request, Room, 12000.0), 22050.0);
		AlignedFloatBuffer Output = Zeros(8 * 10);
		EXPECT_FALSE(TooLow.Decode(Packet(9, Zeros(9 * 10)), FQuat::Identity, Output));
		// A packet of another order, an output too short.
		FDualBandDecoder Decoder(DesignDualBandDecoder(Request, Room), 48000.0);
		EXPECT_FALSE(Decoder.Decode(Packet(16, Zeros(16 * 10)), FQuat::Identity, Output));
		AlignedFloatBuffer Short = Zeros(8 * 10 - 1);
		EXPECT_FALSE(Decoder.Decode(Packet(9, Zeros(9 * 10)), FQuat::Identity, Short));
		EXPECT_TRUE(Decoder.Decode(Packet(9, Zeros(9 * 10)), FQuat::Identity, Output));
	}
}
