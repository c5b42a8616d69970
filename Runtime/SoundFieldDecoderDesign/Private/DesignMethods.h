// The design methods, each giving one row per layout speaker (low-frequency rows zero) and one
// column per ambisonic channel, acting on SN3D signals, at the method's own scale.
#pragma once

#include "DecoderDesign.h"
#include "SpeakerDirections.h"

#include <Eigen/Core>

#include <string>
#include <vector>

namespace DecoderDesign
{
	// g_l(s) = (1 / L) Σ_n a_n (2n + 1) P_n(cos γ_l) over the L speakers with a direction: the
	// textbook sampling decoder (Zotter and Frank, "Ambisonics", 2019, section 4.9.1).
	Eigen::MatrixXd DesignSampling(int Order, const std::vector<double>& Weights,
		const std::vector<FSpeakerDirection>& Directions, int NumRows);

	// Zotter and Frank, "All-Round Ambisonic Panning and Decoding", JAES 60(10), 2012: the
	// sampling decoder of a 240-point t-design, panned onto the speakers by VBAP over their hull.
	// An imaginary speaker stands at a pole whose nearest speaker is more than 80° away (a
	// dome's open floor, both poles of a ring); its signal is dropped (section 3).
	Eigen::MatrixXd DesignAllRad(int Order, const std::vector<double>& Weights,
		const std::vector<FSpeakerDirection>& Directions, int NumRows, std::string& OutError);

	// Zotter, Pomberger and Noisternig, "Energy-Preserving Ambisonic Decoding", Acta Acustica
	// united with Acustica 98(1), 2012, section 3: with the speakers' N3D harmonics Y = U S Vᵀ,
	// D = V Uᵀ / √L, over the singular values above 1e-9 of the largest only (the layout's
	// rank), then weighted. Fewer speakers than (Order + 1)² truncate the decoder to the rank
	// they have.
	Eigen::MatrixXd DesignEpad(int Order, const std::vector<double>& Weights,
		const std::vector<FSpeakerDirection>& Directions, int NumRows);

	// The module's own direct-decode rows for an unturned listener, computed as the module does
	// (single precision, centre and low-frequency rows zero).
	Eigen::MatrixXd DesignModuleRows(int Order, const std::vector<FDesignSpeaker>& Speakers);

	// Scales Gains by the closed-form sphere averages: of Σ_l g_l, Σ_l D(l, 0) (only degree 0
	// survives); of Σ_l g_l², Σ_l Σ_nm D(l, nm)² / (2n + 1), the average of an SN3D harmonic's
	// square being 1 / (2n + 1).
	void NormaliseGains(Eigen::MatrixXd& Gains, EGainNormalisation Normalisation);
}
