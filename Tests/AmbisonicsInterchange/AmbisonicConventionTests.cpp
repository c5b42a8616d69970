// The conversions between file conventions and ambiX, against closed forms and libambix.
#include "AmbisonicConventions.h"
#include "AmbisonicsFormat.h"
#include "Bits.h"
#include "FuMaClosedForm.h"
#include "InterchangeError.h"
#include "SphericalHarmonicsClosedForm.h"

#include <ambix/ambix.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace
{
	// Both angles are in degrees. The closed forms take radians, so each case goes through Radians
	// before use.
	struct FDirectionCase
	{
		double AzimuthDegrees;
		double ElevationDegrees;
	};
	// Straight ahead, a side, and directions whose azimuth and elevation are both off the axes, so
	// that no harmonic is checked only where it is zero. The first test counts 3 orders times
	// these 6 directions, so adding or removing a direction means changing its expected 18.
	const FDirectionCase Directions[] = {{0, 0}, {-90, 0}, {37, 21}, {200, -48}, {123, 67}, {-15, 89}};

	// Plain matrix product in double: output r is the sum over c of At(r, c) · In[c]. The
	// closed-form test uses it rather than Apply, which works on float samples and could not meet
	// a tolerance of 1e-12. In must hold at least NumInputs values; this is not checked.
	std::vector<double> Multiply(const FChannelMatrix& Matrix, const std::vector<double>& In)
	{
		std::vector<double> Out(static_cast<std::size_t>(Matrix.NumOutputs), 0.0);
		for (int32 Output = 0; Output < Matrix.NumOutputs; ++Output)
		{
			for (int32 Input = 0; Input < Matrix.NumInputs; ++Input)
			{
				Out[Output] += Matrix.At(Output, Input) * In[Input];
			}
		}
		return Out;
	}

	// The size check must come before the loop, which indexes both vectors by the length of
	// Actual. A failed ASSERT returns from this helper only, so the calling test goes on with its
	// next comparison.
	void ExpectNear(const std::vector<double>& Actual, const std::vector<double>& Expected, double Tolerance)
	{
		ASSERT_EQ(Actual.size(), Expected.size());
		for (std::size_t Channel = 0; Channel < Actual.size(); ++Channel)
		{
			EXPECT_NEAR(Actual[Channel], Expected[Channel], Tolerance) << "channel " << Channel;
		}
	}

	double Radians(double Degrees)
	{
		return Degrees * std::numbers::pi / 180.0;
	}
}

TEST(AmbisonicConventions, FuMaGainsOfADirectionBecomeItsSn3dGainsAndBack)
{
	int NumChecked = 0;
	for (int32 Order = 1; Order <= 3; ++Order)
	{
		const FChannelMatrix ToAmbiX = MakeConversionToAmbiX(EAmbisonicConvention::FuMa, Order);
		const FChannelMatrix FromAmbiX = MakeConversionFromAmbiX(EAmbisonicConvention::FuMa, Order);
		for (const FDirectionCase& Direction : Directions)
		{
			SCOPED_TRACE(::testing::Message() << "order " << Order << " at " << Direction.AzimuthDegrees << "/"
											  << Direction.ElevationDegrees);
			const double Azimuth = Radians(Direction.AzimuthDegrees);
			const double Elevation = Radians(Direction.ElevationDegrees);
			const std::vector<double> FuMa = TestSupport::FuMaGains(Order, Azimuth, Elevation);
			const std::vector<double> Sn3d = TestSupport::Sn3dGains(Order, Azimuth, Elevation);
			// Each direction is compared with its own closed form. A round trip alone would also
			// pass for two matrices that are wrong but inverse to each other.
			ExpectNear(Multiply(ToAmbiX, FuMa), Sn3d, 1e-12);
			ExpectNear(Multiply(FromAmbiX, Sn3d), FuMa, 1e-12);
			++NumChecked;
		}
	}
	// Shows that the loops really ran: 3 orders times 6 directions.
	EXPECT_EQ(NumChecked, 18);
}

TEST(AmbisonicConventions, FuMaClosedFormsPeakAtOneExceptWAtMinusThreeDecibels)
{
	// The definitions the FuMa test above relies on: MaxN scaling, each channel's greatest
	// magnitude over the sphere is 1, and W is 1/√2.
	std::vector<double> Peaks(16, 0.0);
	// Brute-force search over the sphere: each channel keeps its greatest magnitude seen, starting
	// from 0, so a channel that stayed silent would fail the check below.
	for (int Elevation = -90; Elevation <= 90; ++Elevation)
	{
		for (int Azimuth = 0; Azimuth < 360; ++Azimuth)
		{
			// Half-degree steps near the peaks of L, M, N and O, which lie off the whole degrees.
			for (const double Fine : {0.0, 0.25, 0.5, 0.75})
			{
				const std::vector<double> Gains = TestSupport::FuMaGains(3, Radians(Azimuth), Radians(Elevation + Fine));
				for (std::size_t Channel = 0; Channel < Gains.size(); ++Channel)
				{
					Peaks[Channel] = std::max(Peaks[Channel], std::fabs(Gains[Channel]));
				}
			}
		}
	}
	// W does not depend on direction, so the grid cannot miss its peak and the tolerance can be
	// tight. 1/√2 is about 0.7071.
	EXPECT_NEAR(Peaks[0], 1.0 / std::sqrt(2.0), 1e-12);
	for (std::size_t Channel = 1; Channel < Peaks.size(); ++Channel)
	{
		// Elevations are 0.25° apart, so a peak may lie up to 0.125° from the nearest sample. Near
		// a maximum the loss grows with the square of that offset, which leaves a small shortfall
		// that needs this wider tolerance.
		EXPECT_NEAR(Peaks[Channel], 1.0, 2e-5) << "channel " << Channel;
	}
}

TEST(AmbisonicConventions, N3dScalingAgreesWithLibambix)
{
	for (int32 Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
	{
		SCOPED_TRACE(Order);
		const uint32_t NumChannels = static_cast<uint32_t>(SoundFieldRendering::NumChannelsOfOrder(Order));
		for (const bool bToAmbiX : {true, false})
		{
			// Passing nullptr makes libambix allocate the matrix, which this loop owns and frees
			// with ambix_matrix_destroy at the end of each pass.
			ambix_matrix_t* Reference = ambix_matrix_init(NumChannels, NumChannels, nullptr);
			// AMBIX_MATRIX_N3D converts from N3D to SN3D and AMBIX_MATRIX_TO_N3D goes the other
			// way, matching the two branches below.
			ASSERT_NE(ambix_matrix_fill(Reference, bToAmbiX ? AMBIX_MATRIX_N3D : AMBIX_MATRIX_TO_N3D), nullptr);
			const FChannelMatrix Ours = bToAmbiX ? MakeConversionToAmbiX(EAmbisonicConvention::N3D, Order)
												 : MakeConversionFromAmbiX(EAmbisonicConvention::N3D, Order);
			for (uint32_t Row = 0; Row < NumChannels; ++Row)
			{
				for (uint32_t Column = 0; Column < NumChannels; ++Column)
				{
					// All cells are compared, so a stray gain off the diagonal fails as well as a
					// wrong scale. libambix stores its matrix as 32-bit floats, hence 1e-6 rather
					// than the 1e-12 used against the closed forms.
					EXPECT_NEAR(Ours.At(static_cast<int32>(Row), static_cast<int32>(Column)), Reference->data[Row][Column], 1e-6)
						<< (bToAmbiX ? "to" : "from") << " ambix, row " << Row << " column " << Column;
				}
			}
			ambix_matrix_destroy(Reference);
		}
	}
}

TEST(AmbisonicConventions, FramesComeBackFromEveryConventionToOneMillionth)
{
	struct FCase
	{
		EAmbisonicConvention Convention;
		int32 Order;
	};
	std::vector<FCase> Cases;
	// FuMa stops at order 3, and asking for order 4 throws, so it gets its own shorter loop.
	for (int32 Order = 1; Order <= 3; ++Order)
	{
		Cases.push_back({EAmbisonicConvention::FuMa, Order});
	}
	for (int32 Order = 1; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
	{
		Cases.push_back({EAmbisonicConvention::N3D, Order});
		Cases.push_back({EAmbisonicConvention::AmbiX, Order});
	}
	// A fixed seed keeps the samples the same from run to run, so a failing index can be
	// reproduced.
	std::mt19937 Random(378272);
	std::uniform_real_distribution<float> Sample(-1.0f, 1.0f);
	constexpr int32 NumFrames = 333;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(::testing::Message() << GetConventionName(Case.Convention) << " order " << Case.Order);
		// A full sound field of order N has (N + 1)² channels: 4 at order 1, 16 at order 3.
		const int32 NumChannels = (Case.Order + 1) * (Case.Order + 1);
		std::vector<float> Frames(static_cast<std::size_t>(NumFrames * NumChannels));
		std::generate(Frames.begin(), Frames.end(), [&] { return Sample(Random); });
		const FChannelMatrix To = MakeConversionToAmbiX(Case.Convention, Case.Order);
		const FChannelMatrix From = MakeConversionFromAmbiX(Case.Convention, Case.Order);
		// The same samples are read first as frames of the convention, going to ambiX and back,
		// and then as ambiX frames, going out to the convention and back. Either matrix is thus
		// applied both first and second.
		for (const bool bToFirst : {true, false})
		{
			std::vector<float> Middle(Frames.size());
			std::vector<float> Back(Frames.size());
			(bToFirst ? To : From).Apply(Frames.data(), NumChannels, NumFrames, Middle.data(), NumChannels);
			(bToFirst ? From : To).Apply(Middle.data(), NumChannels, NumFrames, Back.data(), NumChannels);
			for (std::size_t Index = 0; Index < Frames.size(); ++Index)
			{
				// ASSERT stops at the first bad sample instead of reporting thousands of them.
				ASSERT_NEAR(Back[Index], Frames[Index], 1e-6) << "sample " << Index;
			}
		}
	}
}

TEST(AmbisonicConventions, OrdersAConventionDoesNotDefineAreRefused)
{
	EXPECT_THROW(MakeConversionToAmbiX(EAmbisonicConvention::FuMa, 4), FInterchangeError);
	EXPECT_THROW(MakeConversionFromAmbiX(EAmbisonicConvention::FuMa, 4), FInterchangeError);
	// The loops above use N3D up to MaxAmbisonicOrder, so order 6 has to lie beyond that limit.
	EXPECT_THROW(MakeConversionToAmbiX(EAmbisonicConvention::N3D, 6), FInterchangeError);
	// The highest order FuMa defines must still be accepted, which pins the limit from both sides.
	EXPECT_NO_THROW(MakeConversionFromAmbiX(EAmbisonicConvention::FuMa, 3));
}

TEST(AmbisonicConventions, ApplyReadsAndWritesPartsOfWiderFrames)
{
	// Two frames of four FuMa channels inside frames of six; the output frames hold five.
	const float In[12] = {1.0f, 2.0f, 3.0f, 4.0f, 9.0f, 9.0f, -1.0f, -2.0f, -3.0f, -4.0f, 9.0f, 9.0f};
	float Out[10] = {7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f};
	// The strides, 6 in and 5 out, are wider than the 4 channels converted. A wrong input stride
	// would bring the 9s into the result.
	MakeConversionToAmbiX(EAmbisonicConvention::FuMa, 1).Apply(In, 6, 2, Out, 5);
	// FuMa order W, X, Y, Z becomes W, Y, Z, X, and W is scaled by √2: 1, 2, 3, 4 turns into
	// 1.414, 3, 4, 2. The fifth value of each output frame must keep its 7, since Apply may not
	// touch channels outside the matrix.
	const float Expected[10] = {static_cast<float>(std::sqrt(2.0)), 3.0f, 4.0f, 2.0f, 7.0f,
		static_cast<float>(-std::sqrt(2.0)), -3.0f, -4.0f, -2.0f, 7.0f};
	for (int Index = 0; Index < 10; ++Index)
	{
		EXPECT_FLOAT_EQ(Out[Index], Expected[Index]) << Index;
	}
}

TEST(AmbisonicConventions, TheIdentityGivesTheBitsOfItsSums)
{
	// The plain sums of the identity, Σ gain · sample in double from +0, against the copy that
	// stands in for them: zeros of either sign, tiny and huge samples, and frames with an
	// infinity or a NaN (whose zero products make every channel NaN), at every order.
	constexpr float Infinity = std::numeric_limits<float>::infinity();
	const float Specials[] = {0.0f, -0.0f, 1e-45f, -1e-45f, 1e-38f, 3.4e38f, -3.4e38f, 0.25f, -1.0f};
	std::mt19937 Random(90210);
	for (int32 Order = 0; Order <= SoundFieldRendering::MaxAmbisonicOrder; ++Order)
	{
		const int32 NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		const FChannelMatrix Identity = MakeConversionToAmbiX(EAmbisonicConvention::AmbiX, Order);
		// Without this the rest would not exercise the copy that replaces the sums.
		ASSERT_TRUE(Identity.IsIdentity());
		constexpr int32 NumFrames = 40;
		std::vector<float> Frames(static_cast<std::size_t>(NumFrames * NumChannels));
		std::uniform_int_distribution<std::size_t> Pick(0, std::size(Specials) - 1);
		std::generate(Frames.begin(), Frames.end(), [&] { return Specials[Pick(Random)]; });
		// The three special values sit in the first, last and middle channel of separate frames.
		// The product 0 · ∞ is NaN, so an infinity turns the other channels of its frame into NaN,
		// while a NaN sample reaches all of them.
		Frames[static_cast<std::size_t>(3 * NumChannels)] = Infinity;
		Frames[static_cast<std::size_t>(7 * NumChannels + NumChannels - 1)] = -Infinity;
		Frames[static_cast<std::size_t>(11 * NumChannels + NumChannels / 2)] = std::nanf("");
		std::vector<float> Out(Frames.size());
		Identity.Apply(Frames.data(), NumChannels, NumFrames, Out.data(), NumChannels);
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			for (int32 Output = 0; Output < NumChannels; ++Output)
			{
				// Starting from +0 matters: +0 plus −0 is +0, so a sample of −0 must come out as
				// +0, which a bare memory copy would get wrong.
				double Sum = 0.0;
				for (int32 Input = 0; Input < NumChannels; ++Input)
				{
					Sum += (Input == Output ? 1.0 : 0.0) * static_cast<double>(Frames[Frame * NumChannels + Input]);
				}
				// The bits are compared because == would accept −0 for +0 and would reject every
				// NaN.
				ASSERT_TRUE(TestSupport::SameBits(static_cast<float>(Sum), Out[Frame * NumChannels + Output]))
					<< "order " << Order << " frame " << Frame << " channel " << Output;
			}
		}
	}
	EXPECT_FALSE(MakeConversionToAmbiX(EAmbisonicConvention::N3D, 1).IsIdentity());
	// Order 0 has a single channel whose N3D and SN3D gains are equal, so even N3D is the identity
	// there. From order 1 on it rescales channels, and FuMa also reorders them.
	EXPECT_TRUE(MakeConversionToAmbiX(EAmbisonicConvention::N3D, 0).IsIdentity());
	EXPECT_FALSE(MakeConversionToAmbiX(EAmbisonicConvention::FuMa, 1).IsIdentity());
}
