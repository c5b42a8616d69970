/*
 * Turns speaker directions into triangles around the listener and spreads a source over the three
 * corners of one of them. TriangulateHull turns away flat layouts, lets Qhull build the hull and
 * keeps each usable face's corner indices with its inverse base. PanOverHull works from those
 * stored inverses alone, so one hull serves any number of sources, as long as the gains follow the
 * order of the directions it was built from.
 */
#include "SpeakerHull.h"

extern "C"
{
#include <libqhull_r/qhull_ra.h>
}

#include <Eigen/Dense>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace DecoderDesign
{
	namespace
	{
		// Smallest distance of a hull face from the listener, on the unit sphere.
		constexpr double InsideMargin = 1e-6;

		// The third singular value of the centred directions measures their extent off the
		// best-fitting plane: four speakers on the horizon leave the z column zero, so it is 0.
		bool AllInOnePlane(const std::vector<Eigen::Vector3d>& Directions)
		{
			Eigen::MatrixXd Centred(Directions.size(), 3);
			Eigen::Vector3d Mean = Eigen::Vector3d::Zero();
			for (const Eigen::Vector3d& Direction : Directions)
			{
				Mean += Direction;
			}
			Mean /= static_cast<double>(Directions.size());
			for (size_t Index = 0; Index < Directions.size(); ++Index)
			{
				Centred.row(static_cast<Eigen::Index>(Index)) = (Directions[Index] - Mean).transpose();
			}
			const Eigen::JacobiSVD<Eigen::MatrixXd> Svd(Centred);
			// The count is tested first because fewer than three rows give no third singular value
			// to index.
			return Directions.size() < 4 || Svd.singularValues()[2] < 1e-6;
		}
	}

	std::vector<FHullTriangle> TriangulateHull(const std::vector<Eigen::Vector3d>& Directions, std::string& OutError)
	{
		if (AllInOnePlane(Directions))
		{
			OutError = "all speakers lie in one plane, which cannot enclose the listener";
			return {};
		}
		std::vector<coordT> Coordinates;
		for (const Eigen::Vector3d& Direction : Directions)
		{
			Coordinates.insert(Coordinates.end(), {Direction.x(), Direction.y(), Direction.z()});
		}
		// Qhull's messages go to a memory stream: a failure becomes this function's report.
		char* Messages = nullptr;
		size_t MessagesSize = 0;
		FILE* MessageStream = open_memstream(&Messages, &MessagesSize);
		qhT QhullState;
		qhT* qh = &QhullState;
		qh_zero(qh, MessageStream);
		char Options[] = "qhull Qt";
		const int ExitCode = qh_new_qhull(qh, 3, static_cast<int>(Directions.size()), Coordinates.data(), False,
			Options, nullptr, MessageStream);
		std::vector<FHullTriangle> Triangles;
		if (ExitCode != 0)
		{
			OutError = "the speakers' convex hull cannot be formed";
		}
		else
		{
			facetT* facet;
			// Qhull's unit face normals point outward, so −offset is the origin's depth behind the
			// face: 0.577 for speakers on the six axis directions, negative when the origin lies
			// outside. One failing face rejects the whole hull.
			FORALLfacets
			{
				if (-facet->offset < InsideMargin)
				{
					OutError = "the speakers leave a gap around the listener that imaginary speakers at the poles do not close";
					Triangles.clear();
					break;
				}
				FHullTriangle Triangle;
				int Corner = 0;
				vertexT* vertex;
				vertexT** vertexp;
				FOREACHvertex_(facet->vertices)
				{
					if (Corner < 3)
					{
						Triangle.Corners[Corner] = qh_pointid(qh, vertex->point);
					}
					++Corner;
				}
				if (Corner != 3)
				{
					continue;
				}
				Eigen::Matrix3d Base;
				for (int Column = 0; Column < 3; ++Column)
				{
					Base.col(Column) = Directions[Triangle.Corners[Column]];
				}
				// A sliver of coplanar corners pans nothing: its neighbours cover its directions.
				if (std::abs(Base.determinant()) < 1e-9)
				{
					continue;
				}
				Triangle.InverseBase = Base.inverse();
				Triangles.push_back(Triangle);
			}
		}
		qh_freeqhull(qh, !qh_ALL);
		int CurrentLong = 0;
		int TotalLong = 0;
		qh_memfreeshort(qh, &CurrentLong, &TotalLong);
		// Closing comes before freeing: the stream may still write to the buffer and move it until
		// then.
		std::fclose(MessageStream);
		std::free(Messages);
		return Triangles;
	}

	void PanOverHull(const std::vector<FHullTriangle>& Triangles, const Eigen::Vector3d& Source, Eigen::Ref<Eigen::VectorXd> OutGains)
	{
		// The triangle whose smallest gain is largest: the one that holds the source (all gains
		// ≥ 0), and on a shared edge either neighbour alike.
		const FHullTriangle* Best = nullptr;
		Eigen::Vector3d BestGains = Eigen::Vector3d::Zero();
		double BestSmallest = -std::numeric_limits<double>::infinity();
		for (const FHullTriangle& Triangle : Triangles)
		{
			// Solves Base · g = Source: with corners on the x, y and z axes, (0.6, 0.8, 0) gives
			// gains 0.6, 0.8 and 0.
			const Eigen::Vector3d Gains = Triangle.InverseBase * Source;
			if (Gains.minCoeff() > BestSmallest)
			{
				BestSmallest = Gains.minCoeff();
				BestGains = Gains;
				Best = &Triangle;
			}
		}
		OutGains.setZero();
		if (Best == nullptr)
		{
			return;
		}
		// Rounding can leave a gain just below 0 on an edge; clamping before scaling keeps the
		// squares summing to 1.
		BestGains = BestGains.cwiseMax(0.0);
		BestGains /= BestGains.norm();
		for (int Corner = 0; Corner < 3; ++Corner)
		{
			OutGains[Best->Corners[Corner]] = BestGains[Corner];
		}
	}
}
