#include "PhaseMatchedCrossover.h"

#include <cmath>
#include <numbers>

bool IsUsableCrossover(double CrossoverHz, double SampleRate)
{
	return std::isfinite(CrossoverHz) && std::isfinite(SampleRate) && CrossoverHz > 0.0 && CrossoverHz < 0.5 * SampleRate;
}

FPhaseMatchedCrossover MakePhaseMatchedCrossover(double CrossoverHz, double SampleRate)
{
	FPhaseMatchedCrossover Crossover;
	if (!IsUsableCrossover(CrossoverHz, SampleRate))
	{
		Crossover.Low.B0 = 0.0;
		Crossover.High.B0 = 0.0;
		return Crossover;
	}
	// Low ω² / (s + ω)² and high −s² / (s + ω)², s = (ω / k) (1 − z⁻¹) / (1 + z⁻¹) with
	// k = tan(π f / fs): the common denominator is (1 + k)² (1 + a z⁻¹)², a = (k − 1) / (k + 1).
	const double K = std::tan(std::numbers::pi * CrossoverHz / SampleRate);
	const double A = (K - 1.0) / (K + 1.0);
	const double Scale = 1.0 / ((1.0 + K) * (1.0 + K));
	Crossover.AllPassCoefficient = A;
	Crossover.Low = {K * K * Scale, 2.0 * K * K * Scale, K * K * Scale, 2.0 * A, A * A};
	Crossover.High = {-Scale, 2.0 * Scale, -Scale, 2.0 * A, A * A};
	return Crossover;
}
