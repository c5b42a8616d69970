// Spherical t-designs computed numerically: NumPoints unit vectors whose average of every
// polynomial of degree 1 to Degree equals its average over the sphere, i.e. every SN3D
// harmonic of degree 1 to Degree sums to zero over them.
#pragma once

#include <Eigen/Core>

#include <vector>

namespace DecoderDesign
{
	// Gauss–Newton on the harmonic sums from a Fibonacci spiral, with the minimum-norm step of
	// the underdetermined system (Gräf and Potts, "On the computation of spherical designs by a
	// new optimization approach", Numer. Math. 2011, take the same view). Needs
	// 2 · NumPoints > (Degree + 1)² − 1 to have room; returns nothing when the sums do not fall
	// below 1e-13 · NumPoints. Deterministic. Allocates; milliseconds to a second.
	std::vector<Eigen::Vector3d> SolveSphericalDesign(int NumPoints, int Degree);

	// The 240-point 12-design of the AllRAD virtual speakers (exact for the sampling decoder up to
	// order 6, beyond the 2N + 1 = 11 that order 5 needs), solved on
	// first use (thread-safe) and shared read-only afterwards.
	const std::vector<Eigen::Vector3d>& GetVirtualDesign();
	inline constexpr int VirtualDesignDegree = 12;
}
