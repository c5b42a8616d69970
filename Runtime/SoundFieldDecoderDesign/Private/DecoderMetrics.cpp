/*
 * Measures how well a set of speaker gains reproduces a plane wave. Judge turns the gains for one
 * direction into pressure, energy and the lengths and angle errors of the energy and velocity
 * vectors. Respond feeds it from a decoder matrix, JudgeSpeakerGains from gains already worked
 * out. MeasureDecoder runs Respond over a grid of directions, weights each by the area it stands
 * for and reduces the results to summaries.
 */
#include "DecoderMetrics.h"

#include "RealHarmonics.h"
#include "SpeakerDirections.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace DecoderDesign;

namespace
{
	struct FWeighted
	{
		double Value;
		double Weight;
	};

	// Takes the list by value because it sorts it; the percentiles, minimum and maximum all depend
	// on that order.
	FMetricSummary Summarise(std::vector<FWeighted> Values)
	{
		FMetricSummary Summary;
		// Without this, the mean would divide by zero and front() would read an empty list.
		if (Values.empty())
		{
			return Summary;
		}
		std::sort(Values.begin(), Values.end(), [](const FWeighted& A, const FWeighted& B) { return A.Value < B.Value; });
		double TotalWeight = 0.0;
		double WeightedSum = 0.0;
		for (const FWeighted& Entry : Values)
		{
			TotalWeight += Entry.Weight;
			WeightedSum += Entry.Weight * Entry.Value;
		}
		// The smallest value whose share of the weight, with everything below it, reaches P.
		const auto Percentile = [&](double P) {
			// With values 1, 2, 3 of weights 1, 1, 2 the total is 4: the median needs 2 and stops
			// at value 2, the 95th percentile needs 3.8 and stops at value 3.
			double Cumulative = 0.0;
			for (const FWeighted& Entry : Values)
			{
				Cumulative += Entry.Weight;
				if (Cumulative >= P * TotalWeight)
				{
					return Entry.Value;
				}
			}
			return Values.back().Value;
		};
		Summary.Mean = WeightedSum / TotalWeight;
		Summary.Minimum = Values.front().Value;
		Summary.Median = Percentile(0.5);
		Summary.Percentile95 = Percentile(0.95);
		Summary.Maximum = Values.back().Value;
		return Summary;
	}

	// Guards the indexing in Respond: the order must fit its fixed array of harmonics, and the
	// gains must fill exactly one row per speaker.
	bool Matches(const FDecoderDesign& Design, const std::vector<FDesignSpeaker>& Speakers)
	{
		return Design.Order >= 0 && Design.Order <= MaxOrder && Design.NumSpeakers == static_cast<int32>(Speakers.size())
			&& Design.Gains.size() == static_cast<size_t>(Design.NumSpeakers) * Design.GetNumAmbiChannels();
	}

	// Each speaker's unit vector; the low-frequency speaker's is zero, so it adds nothing.
	std::vector<Eigen::Vector3d> SpeakerVectors(const std::vector<FDesignSpeaker>& Speakers)
	{
		std::vector<Eigen::Vector3d> Vectors;
		for (const FDesignSpeaker& Speaker : Speakers)
		{
			Vectors.push_back(Speaker.Channel == LowFrequencyChannel ? Eigen::Vector3d::Zero()
				: DirectionOfDegrees(Speaker.Azimuth, Speaker.Elevation));
		}
		return Vectors;
	}

	// Both vectors of speaker gains (Gain(row) for every row) for a plane wave from Source.
	template <typename TGainOfRow>
	FDirectionResponse Judge(const std::vector<Eigen::Vector3d>& Vectors, TGainOfRow GainOfRow, const Eigen::Vector3d& Source)
	{
		FDirectionResponse Response;
		Eigen::Vector3d EnergyVector = Eigen::Vector3d::Zero();
		Eigen::Vector3d VelocityVector = Eigen::Vector3d::Zero();
		for (size_t Row = 0; Row < Vectors.size(); ++Row)
		{
			// The skip comes before GainOfRow is called, so a low-frequency speaker counts neither
			// in the vectors nor in pressure and energy.
			if (Vectors[Row].isZero())
			{
				continue;
			}
			const double Gain = GainOfRow(static_cast<int>(Row));
			Response.Pressure += Gain;
			Response.Energy += Gain * Gain;
			// Two speakers at ±30° with gain 0.5 each give an energy of 0.5 and a vector of 0.433
			// straight ahead, so a length of 0.866, the cosine of 30°. One speaker alone gives 1.
			EnergyVector += Gain * Gain * Vectors[Row];
			VelocityVector += Gain * Vectors[Row];
		}
		// The worst error stands when there is no energy, or no net pressure, to divide by.
		Response.EnergyVectorError = 180.0;
		Response.VelocityVectorError = 180.0;
		if (Response.Energy > 0.0)
		{
			Response.EnergyVectorLength = EnergyVector.norm() / Response.Energy;
			// A zero vector points nowhere and scores 90°, the middle of the range.
			// AngleBetweenDegrees would return 0 for it, which would read as a perfect match.
			Response.EnergyVectorError = EnergyVector.isZero() ? 90.0 : AngleBetweenDegrees(EnergyVector, Source);
		}
		if (Response.Pressure != 0.0)
		{
			Response.VelocityVectorLength = VelocityVector.norm() / std::abs(Response.Pressure);
			// The velocity vector is a sum divided by the pressure, so a negative pressure turns
			// it round. A single front speaker with gain -1 sums to a backward vector, is flipped
			// to point ahead and has no error for a source in front.
			Response.VelocityVectorError = VelocityVector.isZero()
				? 90.0
				: AngleBetweenDegrees(VelocityVector * (Response.Pressure > 0.0 ? 1.0 : -1.0), Source);
		}
		return Response;
	}

	FDirectionResponse Respond(const FDecoderDesign& Design, const std::vector<Eigen::Vector3d>& Vectors,
		const Eigen::Vector3d& Source)
	{
		const int NumChannels = Design.GetNumAmbiChannels();
		double Harmonics[MaxAmbiChannels];
		EvaluateSn3dHarmonics(Design.Order, Source, Harmonics);
		return Judge(
			Vectors,
			[&](int Row) {
				double Gain = 0.0;
				for (int Channel = 0; Channel < NumChannels; ++Channel)
				{
					// Reads the single precision gains, the ones FDesignedDecoder plays, not
					// ExactGains.
					Gain += static_cast<double>(Design.Gains[static_cast<size_t>(Row) * NumChannels + Channel]) * Harmonics[Channel];
				}
				return Gain;
			},
			Source);
	}
}

FDirectionResponse EvaluateDecoderResponse(const FDecoderDesign& Design, const std::vector<FDesignSpeaker>& Speakers,
	double Azimuth, double Elevation)
{
	// A mismatched design gets the same answer as silence: zero lengths and the worst errors.
	if (!Matches(Design, Speakers))
	{
		FDirectionResponse Response;
		Response.EnergyVectorError = 180.0;
		Response.VelocityVectorError = 180.0;
		return Response;
	}
	return Respond(Design, SpeakerVectors(Speakers), DirectionOfDegrees(Azimuth, Elevation));
}

// Gains is indexed by the layout's rows, so it needs a slot for a low-frequency speaker that comes
// before others, though that slot is not read.
FDirectionResponse JudgeSpeakerGains(const std::vector<FDesignSpeaker>& Speakers, const float* Gains, double Azimuth,
	double Elevation)
{
	return Judge(
		SpeakerVectors(Speakers), [Gains](int Row) { return static_cast<double>(Gains[Row]); },
		DirectionOfDegrees(Azimuth, Elevation));
}

const char* GetMetricRegionName(EMetricRegion Region)
{
	switch (Region)
	{
	case EMetricRegion::Sphere: return "sphere";
	case EMetricRegion::UpperHemisphere: return "upper-hemisphere";
	case EMetricRegion::Horizon: return "horizon";
	}
	return "";
}

FDecoderMetrics MeasureDecoder(const FDecoderDesign& Design, const std::vector<FDesignSpeaker>& Speakers,
	EMetricRegion Region, double GridStep)
{
	FDecoderMetrics Metrics;
	// Gains is tested on its own because a design with no speakers and no gains would satisfy
	// Matches.
	if (!Design.IsValid() || Design.Gains.empty() || !Matches(Design, Speakers))
	{
		return Metrics;
	}
	const std::vector<Eigen::Vector3d> Vectors = SpeakerVectors(Speakers);
	// Written as a negated range so that NaN, which fails every comparison, also falls back to 1°.
	if (!(GridStep >= 0.1 && GridStep <= 45.0))
	{
		GridStep = 1.0;
	}
	const double Lowest = Region == EMetricRegion::Sphere ? -90.0 : 0.0;
	const double Highest = Region == EMetricRegion::Horizon ? 0.0 : 90.0;
	// Rounding to a whole count keeps the directions evenly spaced around the circle: a step of
	// 0.7° gives 514 azimuths.
	const int NumAzimuths = static_cast<int>(std::lround(360.0 / GridStep));
	// The extra one counts both end rows. At 1° the sphere has 181 rows of 360 directions, 65160
	// in all, and the horizon a single row.
	const int NumElevations = static_cast<int>(std::lround((Highest - Lowest) / GridStep)) + 1;
	const double StepRadians = GridStep * std::numbers::pi / 180.0;

	std::vector<FWeighted> EnergyLength, EnergyError, VelocityLength, VelocityError, Loudness;
	for (int ElevationIndex = 0; ElevationIndex < NumElevations; ++ElevationIndex)
	{
		// A single row would otherwise divide by zero.
		const double Elevation = NumElevations == 1 ? Lowest : Lowest + (Highest - Lowest) * ElevationIndex / (NumElevations - 1);
		// Every azimuth at a pole is the same direction, and the plain cosine would give it almost
		// no weight. At a 1° step each of its 360 entries weighs 0.01745 / 8, about 0.0022,
		// against 0.0175 in the row beside it.
		const bool bPole = std::abs(std::abs(Elevation) - 90.0) < 1e-9;
		// A pole stands for its cap of radius GridStep / 2, shared by the row's directions; the
		// dome's rim row for the half band above it.
		const double Weight = Region == EMetricRegion::Horizon ? 1.0
			: bPole ? StepRadians / 8.0
			: (Region == EMetricRegion::UpperHemisphere && ElevationIndex == 0)
				? 0.5 * std::cos(Elevation * std::numbers::pi / 180.0)
				: std::cos(Elevation * std::numbers::pi / 180.0);
		for (int AzimuthIndex = 0; AzimuthIndex < NumAzimuths; ++AzimuthIndex)
		{
			const double Azimuth = 360.0 * AzimuthIndex / NumAzimuths;
			const FDirectionResponse Response = Respond(Design, Vectors, DirectionOfDegrees(Azimuth, Elevation));
			EnergyLength.push_back({Response.EnergyVectorLength, Weight});
			EnergyError.push_back({Response.EnergyVectorError, Weight});
			VelocityLength.push_back({Response.VelocityVectorLength, Weight});
			VelocityError.push_back({Response.VelocityVectorError, Weight});
			// The floor turns silence into -300 dB instead of minus infinity, so the mean and the
			// spread stay finite.
			Loudness.push_back({10.0 * std::log10(std::max(Response.Energy, 1e-30)), Weight});
		}
	}
	Metrics.NumDirections = static_cast<int32>(Loudness.size());
	Metrics.EnergyVectorLength = Summarise(std::move(EnergyLength));
	Metrics.EnergyVectorError = Summarise(std::move(EnergyError));
	Metrics.VelocityVectorLength = Summarise(std::move(VelocityLength));
	Metrics.VelocityVectorError = Summarise(std::move(VelocityError));
	Metrics.LoudnessDb = Summarise(std::move(Loudness));
	Metrics.LoudnessSpreadDb = Metrics.LoudnessDb.Maximum - Metrics.LoudnessDb.Minimum;
	return Metrics;
}
