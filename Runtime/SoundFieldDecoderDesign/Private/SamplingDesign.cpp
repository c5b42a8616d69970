/*
 * Gives each speaker the harmonics of its own direction, weighted by degree and divided by the
 * number of speakers that have a direction. It solves nothing, so an uneven layout yields uneven
 * loudness.
 */
#include "DesignMethods.h"
#include "RealHarmonics.h"

namespace DecoderDesign
{
	Eigen::MatrixXd DesignSampling(int Order, const std::vector<double>& Weights,
		const std::vector<FSpeakerDirection>& Directions, int NumRows)
	{
		const int NumChannels = NumAmbiChannels(Order);
		Eigen::MatrixXd Gains = Eigen::MatrixXd::Zero(NumRows, NumChannels);
		double Harmonics[MaxAmbiChannels];
		for (const FSpeakerDirection& Speaker : Directions)
		{
			EvaluateSn3dHarmonics(Order, Speaker.Direction, Harmonics);
			for (int Channel = 0; Channel < NumChannels; ++Channel)
			{
				const int Degree = DegreeOfChannel(Channel);
				Gains(Speaker.Row, Channel) = Weights[Degree] * (2.0 * Degree + 1.0) * Harmonics[Channel]
					/ static_cast<double>(Directions.size());
			}
		}
		return Gains;
	}
}
