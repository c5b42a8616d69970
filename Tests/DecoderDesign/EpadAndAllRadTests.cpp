#include "AmbisonicsFormat.h"
#include "DecoderMetrics.h"
#include "DecoderDesignTestSupport.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
	// Loudspeaker t-designs at each order's t = 2N + 1, about a third more points than the
	// (t + 1)² − 1 conditions need.
	std::vector<FDesignSpeaker> DesignArray(int32 Order)
	{
		constexpr int32 NumPoints[] = {0, 17, 29, 46, 64, 90};
		return MakeSphericalDesignLayout(NumPoints[Order], 2 * Order + 1);
	}

	// The design's gains as stored (single precision), or as designed (double).
	Eigen::MatrixXd ToMatrix(const FDecoderDesign& Design, bool bExact = false)
	{
		Eigen::MatrixXd Matrix(Design.NumSpeakers, Design.GetNumAmbiChannels());
		for (int Row = 0; Row < Matrix.rows(); ++Row)
		{
			for (int Column = 0; Column < Matrix.cols(); ++Column)
			{
				const size_t Index = static_cast<size_t>(Row * Matrix.cols() + Column);
				Matrix(Row, Column) = bExact ? Design.ExactGains[Index] : Design.Gains[Index];
			}
		}
		return Matrix;
	}

	FDecoderDesign Design(EDecoderMethod Method, int32 Order, const std::vector<FDesignSpeaker>& Speakers,
		EOrderWeighting Weighting = EOrderWeighting::Basic, EGainNormalisation Normalisation = EGainNormalisation::Energy)
	{
		return DesignDecoder({Method, Weighting, Normalisation, Order}, Speakers);
	}

	TEST(Epad, OnATDesignItIsTheSamplingDecoderUpToScale)
	{
		for (int32 Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
		{
			const std::vector<FDesignSpeaker> Speakers = DesignArray(Order);
			ASSERT_FALSE(Speakers.empty());
			for (const EOrderWeighting Weighting : {EOrderWeighting::Basic, EOrderWeighting::MaxRe})
			{
				const Eigen::MatrixXd Epad = ToMatrix(Design(EDecoderMethod::Epad, Order, Speakers, Weighting), true);
				const Eigen::MatrixXd Sampling = ToMatrix(Design(EDecoderMethod::Sampling, Order, Speakers, Weighting), true);
				const double Scale = Sampling.norm() / Epad.norm();
				EXPECT_LT((Epad * Scale - Sampling).cwiseAbs().maxCoeff(), 1e-9 * Sampling.cwiseAbs().maxCoeff())
					<< "order " << Order << " " << GetOrderWeightingName(Weighting);
			}
		}
	}

	// The constant energy EPAD promises: exactly where the layout has rank (N + 1)², and within
	// 0.5 dB on 7.1.4 at first order, the one order it has enough speakers for.
	TEST(Epad, KeepsTheEnergyConstantWhereTheLayoutHasEnoughSpeakers)
	{
		for (int32 Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
		{
			const FDecoderMetrics Metrics = MeasureDecoder(
				Design(EDecoderMethod::Epad, Order, DesignArray(Order)), DesignArray(Order), EMetricRegion::Sphere, 5.0);
			EXPECT_LT(Metrics.LoudnessSpreadDb, 1e-6) << "order " << Order;
		}
		const std::vector<FDesignSpeaker> Room = DesignTestSupport::SevenOneFour();
		const FDecoderMetrics Metrics = MeasureDecoder(Design(EDecoderMethod::Epad, 1, Room), Room, EMetricRegion::Sphere, 2.0);
		EXPECT_LT(Metrics.LoudnessSpreadDb, 0.5);
	}

	// A ring of 16 at order 3 spans only the 7 horizontal harmonics: the other 9 singular values
	// are zero and must stay zero, not be lifted to one like the rest.
	TEST(Epad, TruncatesToTheRankOfTheLayout)
	{
		std::vector<FDesignSpeaker> Ring;
		for (int32 Speaker = 0; Speaker < 16; ++Speaker)
		{
			Ring.push_back({18 + Speaker, 22.5 * Speaker, 0.0});
		}
		const FDecoderDesign Ringed = Design(EDecoderMethod::Epad, 3, Ring, EOrderWeighting::Basic, EGainNormalisation::None);
		ASSERT_TRUE(Ringed.IsValid()) << Ringed.Error;
		// In N3D (columns ÷ √(2n + 1)) the decoder is V Uᵀ / √L: singular values 1/4 or 0.
		Eigen::MatrixXd N3d = ToMatrix(Ringed);
		for (int Column = 0; Column < N3d.cols(); ++Column)
		{
			N3d.col(Column) /= std::sqrt(2.0 * static_cast<int>(std::sqrt(static_cast<double>(Column))) + 1.0);
		}
		const Eigen::VectorXd Singular = Eigen::JacobiSVD<Eigen::MatrixXd>(N3d).singularValues();
		int NumKept = 0;
		for (int Index = 0; Index < Singular.size(); ++Index)
		{
			if (Singular[Index] > 1e-6)
			{
				EXPECT_NEAR(Singular[Index], 0.25, 1e-6);
				++NumKept;
			}
		}
		EXPECT_EQ(NumKept, 7);
		// Channel 2 (z) is zero on the ring: nothing of it reaches any speaker.
		EXPECT_LT(N3d.col(2).cwiseAbs().maxCoeff(), 1e-7);
	}

	// Fewer speakers than (N + 1)² channels: the decoder is truncated to the layout's rank. In
	// N3D it is V Uᵀ / √L over the singular vectors kept, so L · Dᵀ D, a matrix of one row and
	// column per channel, has singular values 1 for the harmonics the layout spans and 0 for the
	// rest; a decoder that lifted the missing ones to full level would show ones there.
	TEST(Epad, WithTooFewSpeakersKeepsTheLayoutsRankAndDropsTheRest)
	{
		struct FCase
		{
			const char* What;
			std::vector<FDesignSpeaker> Speakers;
			int32 Order;
			int NumDirections;
			int Rank;
		};
		const FCase Cases[] = {
			{"5.1 at order 3", DesignTestSupport::FiveOne(), 3, 5, 5},
			{"7.1 at order 3", DesignTestSupport::SevenOne(), 3, 7, 7},
			{"7.1 at order 5", DesignTestSupport::SevenOne(), 5, 7, 7},
			{"7.1.4 at order 3", DesignTestSupport::SevenOneFour(), 3, 11, 11},
			{"7.1.4 at order 5", DesignTestSupport::SevenOneFour(), 5, 11, 11},
			// Five speakers on a ring at order 1 span W, X and Y only.
			{"5.1 at order 1", DesignTestSupport::FiveOne(), 1, 5, 3},
		};
		for (const FCase& Case : Cases)
		{
			const FDecoderDesign Epad =
				Design(EDecoderMethod::Epad, Case.Order, Case.Speakers, EOrderWeighting::Basic, EGainNormalisation::None);
			ASSERT_TRUE(Epad.IsValid()) << Case.What << ": " << Epad.Error;
			Eigen::MatrixXd N3d = ToMatrix(Epad, true);
			for (int Column = 0; Column < N3d.cols(); ++Column)
			{
				N3d.col(Column) /= std::sqrt(2.0 * static_cast<int>(std::sqrt(static_cast<double>(Column))) + 1.0);
			}
			const Eigen::MatrixXd Gram = Case.NumDirections * N3d.transpose() * N3d;
			const Eigen::VectorXd Singular = Eigen::JacobiSVD<Eigen::MatrixXd>(Gram).singularValues();
			ASSERT_EQ(Singular.size(), Epad.GetNumAmbiChannels());
			for (int Index = 0; Index < Singular.size(); ++Index)
			{
				EXPECT_NEAR(Singular[Index], Index < Case.Rank ? 1.0 : 0.0, 1e-9) << Case.What << ", singular value " << Index;
			}
		}
	}

	// What truncation costs on 7.1 at order 3 with max-rE, on the horizon: against an independent
	// implementation of the published method (5.1° mean, 19.0° largest error), within 0.5°.
	TEST(Epad, TruncatedOnSevenOneAtOrderThreeMatchesAnIndependentImplementation)
	{
		const std::vector<FDesignSpeaker> Room = DesignTestSupport::SevenOne();
		const FDecoderMetrics Epad =
			MeasureDecoder(Design(EDecoderMethod::Epad, 3, Room, EOrderWeighting::MaxRe), Room, EMetricRegion::Horizon);
		EXPECT_NEAR(Epad.EnergyVectorError.Mean, 5.1, 0.5);
		EXPECT_NEAR(Epad.EnergyVectorError.Maximum, 19.0, 0.5);
	}

	// Not the sampling decoder there, but close: at most 5° of direction error and 0.5 dB of
	// loudness spread over the whole sphere.
	TEST(AllRad, OnATDesignItPointsRightAndSoundsEven)
	{
		for (int32 Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
		{
			const std::vector<FDesignSpeaker> Speakers = DesignArray(Order);
			const FDecoderDesign AllRad = Design(EDecoderMethod::AllRad, Order, Speakers, EOrderWeighting::MaxRe);
			ASSERT_TRUE(AllRad.IsValid()) << AllRad.Error;
			const FDecoderMetrics Metrics = MeasureDecoder(AllRad, Speakers, EMetricRegion::Sphere, 3.0);
			EXPECT_LE(Metrics.EnergyVectorError.Maximum, 5.0) << "order " << Order;
			EXPECT_LE(Metrics.LoudnessSpreadDb, 0.5) << "order " << Order;
			const Eigen::MatrixXd Sampling = ToMatrix(Design(EDecoderMethod::Sampling, Order, Speakers, EOrderWeighting::MaxRe));
			EXPECT_GT((ToMatrix(AllRad) - Sampling).norm(), 0.01 * Sampling.norm()) << "order " << Order;
		}
	}

	// 7.1.4 at order 3 with max-rE, over the dome: AllRAD beats the sampling decoder, and both
	// land within 10 % or 2° of an independent implementation of the published methods
	// (AllRAD 4.7° mean, 11.0° largest error, 2.1 dB; sampling 9.7°, 22.6°, 5.7 dB).
	TEST(AllRad, BeatsSamplingOnSevenOneFourAtOrderThree)
	{
		const std::vector<FDesignSpeaker> Room = DesignTestSupport::SevenOneFour();
		const FDecoderMetrics AllRad = MeasureDecoder(
			Design(EDecoderMethod::AllRad, 3, Room, EOrderWeighting::MaxRe), Room, EMetricRegion::UpperHemisphere);
		const FDecoderMetrics Sampling = MeasureDecoder(
			Design(EDecoderMethod::Sampling, 3, Room, EOrderWeighting::MaxRe), Room, EMetricRegion::UpperHemisphere);
		EXPECT_LT(AllRad.EnergyVectorError.Mean, Sampling.EnergyVectorError.Mean);
		EXPECT_LT(AllRad.EnergyVectorError.Maximum, Sampling.EnergyVectorError.Maximum);
		EXPECT_LT(AllRad.LoudnessSpreadDb, Sampling.LoudnessSpreadDb);

		const auto ExpectClose = [](double Measured, double Reference, const char* What) {
			EXPECT_LE(std::abs(Measured - Reference), std::max(0.1 * Reference, 2.0)) << What << ": " << Measured;
		};
		ExpectClose(AllRad.EnergyVectorError.Mean, 4.7, "AllRAD mean error");
		ExpectClose(AllRad.EnergyVectorError.Maximum, 11.0, "AllRAD largest error");
		EXPECT_LE(std::abs(AllRad.LoudnessSpreadDb - 2.1), 0.21) << AllRad.LoudnessSpreadDb;
		ExpectClose(Sampling.EnergyVectorError.Mean, 9.7, "sampling mean error");
		ExpectClose(Sampling.EnergyVectorError.Maximum, 22.6, "sampling largest error");
		EXPECT_LE(std::abs(Sampling.LoudnessSpreadDb - 5.7), 0.57) << Sampling.LoudnessSpreadDb;
	}

	// A ring gets imaginary speakers at both poles, a dome at its open floor; their signals are
	// dropped, so only the real speakers have rows. On the horizon it then points better than
	// the sampling decoder, which on 5.1 even turns a source behind around.
	TEST(AllRad, ClosesRingsAndDomesWithImaginarySpeakersAtThePoles)
	{
		for (const std::vector<FDesignSpeaker>& Room :
			{DesignTestSupport::FiveOne(), DesignTestSupport::SevenOne(), DesignTestSupport::SevenOneFour()})
		{
			const FDecoderDesign AllRad = Design(EDecoderMethod::AllRad, 3, Room, EOrderWeighting::MaxRe);
			ASSERT_TRUE(AllRad.IsValid()) << AllRad.Error;
			EXPECT_EQ(AllRad.NumSpeakers, static_cast<int32>(Room.size()));
			const FDecoderMetrics Horizon = MeasureDecoder(AllRad, Room, EMetricRegion::Horizon);
			const FDecoderMetrics SamplingHorizon = MeasureDecoder(
				Design(EDecoderMethod::Sampling, 3, Room, EOrderWeighting::MaxRe), Room, EMetricRegion::Horizon);
			EXPECT_LT(Horizon.EnergyVectorError.Mean, SamplingHorizon.EnergyVectorError.Mean) << Room.size() << " speakers";
			EXPECT_LT(Horizon.EnergyVectorError.Maximum, SamplingHorizon.EnergyVectorError.Maximum) << Room.size() << " speakers";
			EXPECT_LT(Horizon.EnergyVectorError.Maximum, 25.0) << Room.size() << " speakers";
			// The low-frequency row (id 3) stays silent.
			for (int32 Channel = 0; Channel < 16; ++Channel)
			{
				EXPECT_EQ(AllRad.Gains[3 * 16 + Channel], 0.0f);
			}
		}
	}

	TEST(DecoderDesign, BadInputGetsAReportAndNoGains)
	{
		struct FCase
		{
			const char* What;
			EDecoderMethod Method;
			EOrderWeighting Weighting;
			int32 Order;
			std::vector<FDesignSpeaker> Speakers;
			const char* Expected;
			EGainNormalisation Normalisation = EGainNormalisation::Energy;
		};
		const double NaN = std::nan("");
		const FCase Cases[] = {
			{"AllRAD on a vertical plane", EDecoderMethod::AllRad, EOrderWeighting::MaxRe, 1,
				{{0, 0, 0}, {1, 0, 60}, {4, 180, 60}, {5, 180, 0}, {9, 0, -60}, {10, 180, -60}}, "one plane"},
			{"AllRAD with everything ahead", EDecoderMethod::AllRad, EOrderWeighting::Basic, 1,
				{{0, 330, 0}, {1, 30, 0}, {12, 330, 40}, {14, 30, 40}}, "gap"},
			{"coincident speakers", EDecoderMethod::Sampling, EOrderWeighting::Basic, 1,
				{{0, 330, 0}, {1, 30, 0}, {4, 30.05, 0}}, "speakers 2 and 3 stand in the same direction"},
			{"a NaN azimuth", EDecoderMethod::Sampling, EOrderWeighting::Basic, 1, {{0, NaN, 0}, {1, 30, 0}}, "finite"},
			{"an infinite elevation", EDecoderMethod::AllRad, EOrderWeighting::Basic, 1,
				{{0, 0, INFINITY}, {1, 30, 0}}, "finite"},
			{"order 6", EDecoderMethod::Sampling, EOrderWeighting::Basic, 6, DesignTestSupport::SevenOne(), "order"},
			{"order 0", EDecoderMethod::Epad, EOrderWeighting::Basic, 0, DesignTestSupport::SevenOne(), "order"},
			{"module weighting for AllRAD", EDecoderMethod::AllRad, EOrderWeighting::Module, 1,
				DesignTestSupport::SevenOneFour(), "module weighting"},
			{"only a low-frequency speaker", EDecoderMethod::Sampling, EOrderWeighting::Basic, 1, {{3, 0, 0}}, "no speaker"},
			{"an elevation of 1e308", EDecoderMethod::AllRad, EOrderWeighting::MaxRe, 1,
				{{0, 0, 0}, {1, 120, 0}, {4, 240, 1e308}, {5, 0, 45}}, "speaker 3 has an elevation of 1e+308°, outside -90° to 90°"},
			{"an elevation just past the pole", EDecoderMethod::Sampling, EOrderWeighting::Basic, 1,
				{{0, 0, 0}, {1, 120, -90.5}}, "speaker 2 has an elevation of -90.5°"},
			{"method 9", static_cast<EDecoderMethod>(9), EOrderWeighting::Basic, 1, DesignTestSupport::SevenOne(),
				"the method 9 is not one of sampling, allrad, epad"},
			{"weighting 42", EDecoderMethod::Sampling, static_cast<EOrderWeighting>(42), 1, DesignTestSupport::SevenOne(),
				"the weighting 42 is not one of module, basic, max-re, in-phase"},
			{"weighting 42 for EPAD", EDecoderMethod::Epad, static_cast<EOrderWeighting>(42), 3, DesignTestSupport::SevenOneFour(),
				"the weighting 42"},
			{"normalisation 7", EDecoderMethod::Sampling, EOrderWeighting::Basic, 1, DesignTestSupport::SevenOne(),
				"the normalisation 7 is not one of none, amplitude, energy", static_cast<EGainNormalisation>(7)},
		};
		for (const FCase& Case : Cases)
		{
			const FDecoderDesign Failed = DesignDecoder({Case.Method, Case.Weighting, Case.Normalisation, Case.Order},
				Case.Speakers);
			EXPECT_FALSE(Failed.IsValid()) << Case.What;
			EXPECT_NE(Failed.Error.find(Case.Expected), std::string::npos) << Case.What << ": " << Failed.Error;
			EXPECT_TRUE(Failed.Gains.empty() && Failed.ExactGains.empty()) << Case.What;
		}
	}

	// An azimuth of any finite size stands for its remainder modulo 360° (exact), so that the
	// conversion to radians cannot overflow.
	TEST(DecoderDesign, HugeAzimuthsAreTakenModuloAFullTurn)
	{
		std::vector<FDesignSpeaker> Huge = DesignTestSupport::SevenOne();
		std::vector<FDesignSpeaker> Reduced = Huge;
		Huge[1].Azimuth = 1e308;
		Reduced[1].Azimuth = std::fmod(1e308, 360.0);
		Huge[2].Azimuth = -7.5e200;
		Reduced[2].Azimuth = std::fmod(-7.5e200, 360.0);
		const FDecoderDesign FromHuge = Design(EDecoderMethod::AllRad, 3, Huge, EOrderWeighting::MaxRe);
		ASSERT_TRUE(FromHuge.IsValid()) << FromHuge.Error;
		EXPECT_EQ(FromHuge.ExactGains, Design(EDecoderMethod::AllRad, 3, Reduced, EOrderWeighting::MaxRe).ExactGains);
	}
}
