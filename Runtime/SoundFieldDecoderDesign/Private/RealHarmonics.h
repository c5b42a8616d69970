// Real spherical harmonics in double precision, ACN order, SN3D scaling, no Condon–Shortley
// phase, from unit vectors in the module's frame (x ahead, y left, z up): the channel of
// degree n and index m is N_n|m| · P_n|m|(z) · (cos(m·az) for m ≥ 0, sin(|m|·az) for m < 0).
#pragma once

#include "AmbisonicsFormat.h"

#include <Eigen/Core>

namespace DecoderDesign
{
	inline constexpr int MaxOrder = SoundFieldRendering::MaxAmbisonicOrder;
	inline constexpr int MaxAmbiChannels = SoundFieldRendering::MaxAmbisonicChannels;

	inline constexpr int NumAmbiChannels(int Order) { return SoundFieldRendering::NumChannelsOfOrder(Order); }
	using SoundFieldRendering::DegreeOfChannel;

	// Writes the (Order + 1)² SN3D harmonics of Direction (a unit vector) to Out. Order 0 to
	// MaxOrder. No allocation.
	void EvaluateSn3dHarmonics(int Order, const Eigen::Vector3d& Direction, double* Out);

	// √(2n + 1): turns an SN3D channel of degree n into its N3D value.
	double Sn3dToN3dFactor(int Degree);
}
