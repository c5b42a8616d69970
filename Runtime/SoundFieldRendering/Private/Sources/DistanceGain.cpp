/*
 * Turns a source's distance into a gain factor by the model's curve, computed in double and
 * rounded once to float.
 */
#include "AmbisonicsSourceMixer.h"

#include <algorithm>
#include <cmath>

namespace SoundFieldRendering
{
	float ComputeDistanceGain(const FAmbisonicsDistanceModel& Model, float Distance)
	{
		const double Reference = Model.ReferenceDistance;
		const double Maximum = Model.MaximumDistance;
		const double Rolloff = Model.Rolloff;
		// std::clamp needs Reference <= Maximum; the gain stops changing below Reference and
		// beyond Maximum.
		const double Clamped = std::clamp(static_cast<double>(Distance), Reference, Maximum);
		switch (Model.Curve)
		{
		case EAmbisonicsDistanceCurve::Inverse:
			// With Reference 100 and Rolloff 1, distance 400 gives 100 / (100 + 300) = 0.25.
			return static_cast<float>(Reference / (Reference + Rolloff * (Clamped - Reference)));
		case EAmbisonicsDistanceCurve::Linear:
			// A reference equal to the maximum leaves no distance to fall over: the gain stays 1.
			return Maximum > Reference
				? static_cast<float>(std::max(0.0, 1.0 - Rolloff * (Clamped - Reference) / (Maximum - Reference)))
				: 1.0f;
		case EAmbisonicsDistanceCurve::Exponential:
			return static_cast<float>(std::pow(Clamped / Reference, -Rolloff));
		case EAmbisonicsDistanceCurve::None:
		default:
			return 1.0f;
		}
	}
}
