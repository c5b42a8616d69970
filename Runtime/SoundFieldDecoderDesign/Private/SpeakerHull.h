// The convex hull of speaker directions as triangles, for VBAP.
#pragma once

#include <Eigen/Core>

#include <array>
#include <string>
#include <vector>

namespace DecoderDesign
{
	struct FHullTriangle
	{
		std::array<int, 3> Corners; // indices into the directions
		Eigen::Matrix3d InverseBase; // inverse of the matrix whose columns are the corners
	};

	// Triangulated hull of unit vectors (Qhull, option Qt). Fills OutError and returns nothing
	// when the directions lie in one plane or the hull does not hold the listener (the origin)
	// strictly inside, i.e. some direction has no triangle around it.
	std::vector<FHullTriangle> TriangulateHull(const std::vector<Eigen::Vector3d>& Directions, std::string& OutError);

	// VBAP gains (Pulkki, "Virtual sound source positioning using vector base amplitude
	// panning", JAES 1997) of Source over the hull's triangles: the corners of the triangle that
	// holds it, non-negative and of unit power; written into OutGains (one per direction).
	void PanOverHull(const std::vector<FHullTriangle>& Triangles, const Eigen::Vector3d& Source, Eigen::Ref<Eigen::VectorXd> OutGains);
}
