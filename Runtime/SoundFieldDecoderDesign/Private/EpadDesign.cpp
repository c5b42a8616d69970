#include "DesignMethods.h"
#include "RealHarmonics.h"

#include <Eigen/SVD>

#include <cmath>

namespace DecoderDesign
{
	namespace
	{
		constexpr double RankTolerance = 1e-9;
	}

	Eigen::MatrixXd DesignEpad(int Order, const std::vector<double>& Weights,
		const std::vector<FSpeakerDirection>& Directions, int NumRows)
	{
		const int NumChannels = NumAmbiChannels(Order);
		const int NumSpeakers = static_cast<int>(Directions.size());
		Eigen::MatrixXd Harmonics(NumChannels, NumSpeakers);
		for (int Speaker = 0; Speaker < NumSpeakers; ++Speaker)
		{
			EvaluateSn3dHarmonics(Order, Directions[Speaker].Direction, Harmonics.col(Speaker).data());
			for (int Channel = 0; Channel < NumChannels; ++Channel)
			{
				Harmonics(Channel, Speaker) *= Sn3dToN3dFactor(DegreeOfChannel(Channel));
			}
		}
		const Eigen::JacobiSVD<Eigen::MatrixXd> Svd(Harmonics, Eigen::ComputeThinU | Eigen::ComputeThinV);
		const Eigen::VectorXd& Singular = Svd.singularValues();
		int Rank = 0;
		while (Rank < Singular.size() && Singular[Rank] > RankTolerance * Singular[0])
		{
			++Rank;
		}
		// Fewer speakers than channels leave at most NumSpeakers singular values: the thin SVD
		// then has only those, and the rest of the field maps to nothing: the truncation to the
		// layout's rank of the paper above. D = V Uᵀ over the kept singular vectors: N3D in, then SN3D columns (× √(2n + 1)).
		const Eigen::MatrixXd Decoder =
			Svd.matrixV().leftCols(Rank) * Svd.matrixU().leftCols(Rank).transpose() / std::sqrt(static_cast<double>(NumSpeakers));
		Eigen::MatrixXd Gains = Eigen::MatrixXd::Zero(NumRows, NumChannels);
		for (int Speaker = 0; Speaker < NumSpeakers; ++Speaker)
		{
			for (int Channel = 0; Channel < NumChannels; ++Channel)
			{
				const int Degree = DegreeOfChannel(Channel);
				Gains(Directions[Speaker].Row, Channel) = Decoder(Speaker, Channel) * Weights[Degree] * Sn3dToN3dFactor(Degree);
			}
		}
		return Gains;
	}
}
