/*
 * Divides the whole matrix by one average over the sphere, so the balance between speakers and
 * channels is kept.
 */
#include "DesignMethods.h"
#include "RealHarmonics.h"

#include <cmath>

namespace DecoderDesign
{
	void NormaliseGains(Eigen::MatrixXd& Gains, EGainNormalisation Normalisation)
	{
		double Average = 0.0;
		switch (Normalisation)
		{
		case EGainNormalisation::None:
			return;
		case EGainNormalisation::Amplitude:
			Average = Gains.col(0).sum();
			break;
		case EGainNormalisation::Energy:
			for (int Channel = 0; Channel < Gains.cols(); ++Channel)
			{
				Average += Gains.col(Channel).squaredNorm() / (2.0 * DegreeOfChannel(Channel) + 1.0);
			}
			Average = std::sqrt(Average);
			break;
		}
		// With a zero or negative average the gains stay unscaled, as dividing would give
		// infinities or flip their signs.
		if (Average > 0.0)
		{
			Gains /= Average;
		}
	}
}
