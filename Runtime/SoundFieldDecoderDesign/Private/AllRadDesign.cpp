/*
 * Decodes in two stages: the sound field is sampled at many evenly spread virtual speakers, and
 * each of those is panned onto the triangles between the layout's speakers. One loop fills a
 * matrix for each stage, and their product gives the speaker gains. On failure the result is an
 * empty matrix and OutError holds the reason.
 */
#include "DesignMethods.h"
#include "RealHarmonics.h"
#include "SpeakerHull.h"
#include "SphericalDesignSolver.h"

namespace DecoderDesign
{
	namespace
	{
		// A pole takes an imaginary speaker when every real speaker is more than 80° from it.
		constexpr double PoleGapCosine = 0.17364817766693033; // cos 80°

		std::vector<Eigen::Vector3d> WithImaginaryPoles(const std::vector<FSpeakerDirection>& Directions)
		{
			std::vector<Eigen::Vector3d> Hull;
			double Highest = -1.0;
			double Lowest = 1.0;
			for (const FSpeakerDirection& Speaker : Directions)
			{
				// Real speakers go in first, so a hull index below Directions.size() is also an
				// index into Directions.
				Hull.push_back(Speaker.Direction);
				Highest = std::max(Highest, Speaker.Direction.z());
				Lowest = std::min(Lowest, Speaker.Direction.z());
			}
			// The z of a unit vector is the cosine of its angle to the pole, so this holds when
			// every speaker is below 10° elevation. A flat ring has z = 0 throughout, passes both
			// tests and gains two poles, which give the hull volume.
			if (Highest < PoleGapCosine)
			{
				Hull.push_back(Eigen::Vector3d::UnitZ());
			}
			if (Lowest > -PoleGapCosine)
			{
				Hull.push_back(-Eigen::Vector3d::UnitZ());
			}
			return Hull;
		}
	}

	Eigen::MatrixXd DesignAllRad(int Order, const std::vector<double>& Weights,
		const std::vector<FSpeakerDirection>& Directions, int NumRows, std::string& OutError)
	{
		const std::vector<Eigen::Vector3d> HullDirections = WithImaginaryPoles(Directions);
		const std::vector<FHullTriangle> Triangles = TriangulateHull(HullDirections, OutError);
		if (Triangles.empty())
		{
			if (OutError.empty())
			{
				OutError = "the speakers' convex hull has no triangle";
			}
			return {};
		}
		const std::vector<Eigen::Vector3d>& Virtual = GetVirtualDesign();
		const int NumChannels = NumAmbiChannels(Order);
		const int NumVirtual = static_cast<int>(Virtual.size());

		// Sampling decoder of the virtual speakers, then each virtual speaker panned by VBAP.
		Eigen::MatrixXd VirtualDecoder(NumVirtual, NumChannels);
		// Eigen leaves both matrices uninitialised, so PanOverHull has to write its whole column,
		// zeros included.
		Eigen::MatrixXd Panning(static_cast<Eigen::Index>(HullDirections.size()), NumVirtual);
		double Harmonics[MaxAmbiChannels];
		for (int Point = 0; Point < NumVirtual; ++Point)
		{
			EvaluateSn3dHarmonics(Order, Virtual[Point], Harmonics);
			for (int Channel = 0; Channel < NumChannels; ++Channel)
			{
				const int Degree = DegreeOfChannel(Channel);
				VirtualDecoder(Point, Channel) = Weights[Degree] * (2.0 * Degree + 1.0) * Harmonics[Channel] / NumVirtual;
			}
			PanOverHull(Triangles, Virtual[Point], Panning.col(Point));
		}
		// Rows of the imaginary speakers (after the real ones) are dropped.
		const Eigen::MatrixXd RealGains = Panning.topRows(static_cast<Eigen::Index>(Directions.size())) * VirtualDecoder;
		Eigen::MatrixXd Gains = Eigen::MatrixXd::Zero(NumRows, NumChannels);
		for (size_t Index = 0; Index < Directions.size(); ++Index)
		{
			// Row is the place in the full layout, so skipped low-frequency speakers keep their
			// zero rows.
			Gains.row(Directions[Index].Row) = RealGains.row(static_cast<Eigen::Index>(Index));
		}
		return Gains;
	}
}
