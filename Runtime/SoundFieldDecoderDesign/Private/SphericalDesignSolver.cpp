/*
 * Finds points on the unit sphere by driving their summed harmonics to zero. A spiral gives the
 * starting points, and each iteration measures how the sums react to sliding every point along two
 * tangents, solves for a joint step and accepts it only if the sums shrink. Points and their sums
 * are replaced together, so the final tolerance test judges exactly the points returned. One fixed
 * design is solved once and then shared.
 */
#include "SphericalDesignSolver.h"

#include "AmbisonicsFormat.h"
#include "RealHarmonics.h"

#include <Eigen/Cholesky>
#include <Eigen/Geometry>

#include <cmath>
#include <numbers>

namespace DecoderDesign
{
	namespace
	{
		constexpr int VirtualDesignPoints = 240;
		constexpr int MaxIterations = 60;
		constexpr double StepForDerivative = 1e-6;

		// Sums of every harmonic of degree 1 to Degree over the points (channel 0 left out).
		Eigen::VectorXd HarmonicSums(const std::vector<Eigen::Vector3d>& Points, int Degree)
		{
			const int NumChannels = SoundFieldRendering::NumChannelsOfOrder(Degree);
			Eigen::VectorXd Values(NumChannels);
			Eigen::VectorXd Sums = Eigen::VectorXd::Zero(NumChannels - 1);
			for (const Eigen::Vector3d& Point : Points)
			{
				EvaluateSn3dHarmonics(Degree, Point, Values.data());
				Sums += Values.tail(NumChannels - 1);
			}
			return Sums;
		}

		// Two unit vectors at right angles to Point.
		void TangentBasis(const Eigen::Vector3d& Point, Eigen::Vector3d& OutFirst, Eigen::Vector3d& OutSecond)
		{
			// Crossing with Z degenerates near the poles, so X takes over from |z| = 0.9; the
			// product's length stays above about 0.43 and normalising it is well conditioned.
			const Eigen::Vector3d Helper = std::abs(Point.z()) < 0.9 ? Eigen::Vector3d::UnitZ() : Eigen::Vector3d::UnitX();
			OutFirst = Point.cross(Helper).normalized();
			OutSecond = Point.cross(OutFirst);
		}

		std::vector<Eigen::Vector3d> FibonacciSpiral(int NumPoints)
		{
			std::vector<Eigen::Vector3d> Points;
			const double GoldenAngle = std::numbers::pi * (3.0 - std::sqrt(5.0));
			for (int Index = 0; Index < NumPoints; ++Index)
			{
				// Heights are the midpoints of equal slices, which have equal area on a sphere: 4
				// points give 0.75, 0.25, −0.25, −0.75. No point lands on a pole.
				const double Z = 1.0 - (2.0 * Index + 1.0) / NumPoints;
				const double Radius = std::sqrt(1.0 - Z * Z);
				const double Azimuth = GoldenAngle * Index;
				Points.emplace_back(Radius * std::cos(Azimuth), Radius * std::sin(Azimuth), Z);
			}
			return Points;
		}
	}

	std::vector<Eigen::Vector3d> SolveSphericalDesign(int NumPoints, int Degree)
	{
		const int NumChannels = SoundFieldRendering::NumChannelsOfOrder(Degree);
		const int NumSums = NumChannels - 1;
		// Each point has two tangent unknowns, so 240 points at degree 12 give 480 against 168
		// sums.
		if (NumPoints < 2 || Degree < 1 || 2 * NumPoints <= NumSums)
		{
			return {};
		}
		std::vector<Eigen::Vector3d> Points = FibonacciSpiral(NumPoints);
		Eigen::VectorXd Sums = HarmonicSums(Points, Degree);
		const double Tolerance = 1e-13 * NumPoints;
		Eigen::MatrixXd Jacobian(NumSums, 2 * NumPoints);
		Eigen::VectorXd Plus(NumChannels);
		Eigen::VectorXd Minus(NumChannels);
		for (int Iteration = 0; Iteration < MaxIterations && Sums.norm() > Tolerance; ++Iteration)
		{
			std::vector<Eigen::Vector3d> Tangents(2 * NumPoints);
			for (int Index = 0; Index < NumPoints; ++Index)
			{
				// The basis is stored because the trial step must use the same tangents as the
				// Jacobian's columns.
				TangentBasis(Points[Index], Tangents[2 * Index], Tangents[2 * Index + 1]);
				for (int Axis = 0; Axis < 2; ++Axis)
				{
					const Eigen::Vector3d Step = StepForDerivative * Tangents[2 * Index + Axis];
					EvaluateSn3dHarmonics(Degree, (Points[Index] + Step).normalized(), Plus.data());
					EvaluateSn3dHarmonics(Degree, (Points[Index] - Step).normalized(), Minus.data());
					// Central difference; both samples are renormalised because the harmonics are
					// taken on the unit sphere.
					Jacobian.col(2 * Index + Axis) = (Plus - Minus).tail(NumSums) / (2.0 * StepForDerivative);
				}
			}
			// Minimum-norm step: δ = −Jᵀ (J Jᵀ)⁻¹ F, halved until the sums shrink.
			const Eigen::MatrixXd Normal = Jacobian * Jacobian.transpose()
				+ 1e-12 * Eigen::MatrixXd::Identity(NumSums, NumSums);
			// The small diagonal term keeps the system solvable when rows of the Jacobian become
			// dependent.
			const Eigen::VectorXd Step = -(Jacobian.transpose() * Normal.ldlt().solve(Sums));
			double Fraction = 1.0;
			bool bImproved = false;
			for (int Halving = 0; Halving < 30 && !bImproved; ++Halving, Fraction *= 0.5)
			{
				std::vector<Eigen::Vector3d> Trial(NumPoints);
				for (int Index = 0; Index < NumPoints; ++Index)
				{
					Trial[Index] = (Points[Index] + Fraction * Step[2 * Index] * Tangents[2 * Index]
						+ Fraction * Step[2 * Index + 1] * Tangents[2 * Index + 1]).normalized();
				}
				const Eigen::VectorXd TrialSums = HarmonicSums(Trial, Degree);
				// Strict decrease also rejects a NaN norm.
				if (TrialSums.norm() < Sums.norm())
				{
					Points = std::move(Trial);
					Sums = TrialSums;
					bImproved = true;
				}
			}
			// Points are unchanged here, so another iteration would repeat the same failed step.
			if (!bImproved)
			{
				break;
			}
		}
		if (Sums.norm() > Tolerance)
		{
			return {};
		}
		return Points;
	}

	const std::vector<Eigen::Vector3d>& GetVirtualDesign()
	{
		// An empty result would be kept too; the solve is not retried.
		static const std::vector<Eigen::Vector3d> Design = SolveSphericalDesign(VirtualDesignPoints, VirtualDesignDegree);
		return Design;
	}
}
