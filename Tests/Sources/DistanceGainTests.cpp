// The distance curves against the clamped models of OpenAL 1.1, clamping included.
#include "AmbisonicsSourceMixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace SoundFieldRendering;

namespace
{
	// Each case pairs one setting of the distance model with the gain it must give, and the first
	// test feeds them one by one through ComputeDistanceGain. The second test needs no expected
	// values: it sweeps the distance and asks only that the gain never rises, never exceeds 1 and
	// never drops below 0. Together they cover the formulas at chosen points and the shape of the
	// curves between them.
	struct FCurveCase
	{
		EAmbisonicsDistanceCurve Curve;
		// Distance is passed as it stands, outside the range too: 1000 with a Maximum of 16 and a
		// Reference of 2 must give 2 / 16.
		float Reference, Maximum, Rolloff, Distance;
		double Expected;
	};

	// Linear from 1 to 11 with rolloff 0.5 at distance 9 gives 1 - 0.5 * 8 / 10 = 0.6; with
	// rolloff 2 the same distance gives -0.6, which must come out as 0. Exponential with reference
	// 2 and rolloff 0.5 at distance 8 gives (8 / 2)^-0.5 = 0.5. Equal reference and maximum would
	// divide by zero in the linear formula, and the expected gain there is 1.
	TEST(DistanceGain, EveryCurveFollowsItsFormulaAndClampsToItsRange)
	{
		// Expected values worked out by hand from the formulas, with d clamped to [ref, max].
		const FCurveCase Cases[] = {
			{EAmbisonicsDistanceCurve::Inverse, 1.0f, 100.0f, 1.0f, 2.0f, 0.5},
			{EAmbisonicsDistanceCurve::Inverse, 1.0f, 100.0f, 1.0f, 0.25f, 1.0},            // below the reference
			{EAmbisonicsDistanceCurve::Inverse, 1.0f, 100.0f, 1.0f, 0.0f, 1.0},
			{EAmbisonicsDistanceCurve::Inverse, 1.0f, 100.0f, 1.0f, 400.0f, 1.0 / 100.0},   // beyond the maximum
			{EAmbisonicsDistanceCurve::Inverse, 2.0f, 50.0f, 0.5f, 10.0f, 2.0 / (2.0 + 0.5 * 8.0)},
			{EAmbisonicsDistanceCurve::Inverse, 2.0f, 50.0f, 0.0f, 10.0f, 1.0},
			{EAmbisonicsDistanceCurve::Linear, 1.0f, 11.0f, 1.0f, 6.0f, 0.5},
			{EAmbisonicsDistanceCurve::Linear, 1.0f, 11.0f, 1.0f, 20.0f, 0.0},
			{EAmbisonicsDistanceCurve::Linear, 1.0f, 11.0f, 1.0f, 0.5f, 1.0},
			{EAmbisonicsDistanceCurve::Linear, 1.0f, 11.0f, 2.0f, 9.0f, 0.0},              // would go negative
			{EAmbisonicsDistanceCurve::Linear, 1.0f, 11.0f, 0.5f, 9.0f, 0.6},
			{EAmbisonicsDistanceCurve::Linear, 3.0f, 3.0f, 1.0f, 9.0f, 1.0},               // no range to fall over
			{EAmbisonicsDistanceCurve::Exponential, 1.0f, 100.0f, 1.0f, 4.0f, 0.25},
			{EAmbisonicsDistanceCurve::Exponential, 1.0f, 100.0f, 2.0f, 4.0f, 1.0 / 16.0},
			{EAmbisonicsDistanceCurve::Exponential, 2.0f, 100.0f, 0.5f, 8.0f, 0.5},
			{EAmbisonicsDistanceCurve::Exponential, 2.0f, 16.0f, 1.0f, 1000.0f, 2.0 / 16.0},
			{EAmbisonicsDistanceCurve::Exponential, 2.0f, 16.0f, 1.0f, 1.0f, 1.0},
			{EAmbisonicsDistanceCurve::None, 1.0f, 100.0f, 1.0f, 50.0f, 1.0},
		};
		for (const FCurveCase& Case : Cases)
		{
			// A new model for each case, so no setting carries over from the one before.
			FAmbisonicsDistanceModel Model;
			Model.Curve = Case.Curve;
			Model.ReferenceDistance = Case.Reference;
			Model.MaximumDistance = Case.Maximum;
			Model.Rolloff = Case.Rolloff;
			EXPECT_NEAR(ComputeDistanceGain(Model, Case.Distance), Case.Expected, 1e-6)
				<< int(Case.Curve) << " ref " << Case.Reference << " max " << Case.Maximum << " rolloff "
				<< Case.Rolloff << " d " << Case.Distance;
		}
	}

	TEST(DistanceGain, CurvesFallMonotonicallyOverTheirRange)
	{
		for (const EAmbisonicsDistanceCurve Curve :
			{EAmbisonicsDistanceCurve::Inverse, EAmbisonicsDistanceCurve::Linear, EAmbisonicsDistanceCurve::Exponential})
		{
			FAmbisonicsDistanceModel Model;
			Model.Curve = Curve;
			// The first gain, at distance 0, is thereby held to at most 1.
			float Last = 1.0f;
			// Steps of 0.5 are exact in float, so the distances gather no rounding error.
			for (float Distance = 0.0f; Distance < 150.0f; Distance += 0.5f)
			{
				const float Gain = ComputeDistanceGain(Model, Distance);
				// Equality is allowed because the gain stays flat wherever the distance is
				// clamped.
				EXPECT_LE(Gain, Last) << int(Curve) << " at " << Distance;
				EXPECT_GE(Gain, 0.0f);
				Last = Gain;
			}
		}
	}
}
