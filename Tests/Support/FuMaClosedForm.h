// Furse-Malham (FuMa) channel gains of a direction up to third order, in FuMa channel order
// (W X Y Z R S T U V K L M N O P Q), from Malham's definitions as tabulated by Nachbar, Zotter,
// Deleflie and Sontacchi, "AMBIX - A Suggested Ambisonics Format", Ambisonics Symposium 2011.
// Azimuth counter-clockwise from ahead, elevation up, radians.
#pragma once

#include <cmath>
#include <vector>

#include "AmbisonicsFormat.h"

namespace TestSupport
{
	inline std::vector<double> FuMaGains(int Order, double Azimuth, double Elevation)
	{
		const double S = std::sin(Elevation);
		const double C = std::cos(Elevation);
		const double A = Azimuth;
		const std::vector<double> All = {
			1.0 / std::sqrt(2.0), // W
			std::cos(A) * C, // X
			std::sin(A) * C, // Y
			S, // Z
			(3.0 * S * S - 1.0) / 2.0, // R
			std::cos(A) * std::sin(2.0 * Elevation), // S
			std::sin(A) * std::sin(2.0 * Elevation), // T
			std::cos(2.0 * A) * C * C, // U
			std::sin(2.0 * A) * C * C, // V
			S * (5.0 * S * S - 3.0) / 2.0, // K
			std::sqrt(135.0 / 256.0) * std::cos(A) * C * (5.0 * S * S - 1.0), // L
			std::sqrt(135.0 / 256.0) * std::sin(A) * C * (5.0 * S * S - 1.0), // M
			std::sqrt(27.0 / 4.0) * std::cos(2.0 * A) * S * C * C, // N
			std::sqrt(27.0 / 4.0) * std::sin(2.0 * A) * S * C * C, // O
			std::cos(3.0 * A) * C * C * C, // P
			std::sin(3.0 * A) * C * C * C, // Q
		};
		return std::vector<double>(All.begin(), All.begin() + SoundFieldRendering::NumChannelsOfOrder(Order));
	}
}
