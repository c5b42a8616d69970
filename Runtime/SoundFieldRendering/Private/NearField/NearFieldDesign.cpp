/*
 * Designs the digital filter sections for one ambisonic degree from two distances and a sample
 * rate. The distances scale the tabulated Bessel roots into analogue zeros and poles. Each real
 * root then yields a first-order section and each stored complex root a second-order one, both
 * through the bilinear transform.
 */
#include "AmbisonicsNearField.h"

#include "AmbisonicsFormat.h"
#include "NearField/BesselPolynomialRoots.h"

#include <algorithm>
#include <cmath>

namespace SoundFieldRendering
{
	namespace
	{
		// (s − q) / (s − p) through s = K(1 − z⁻¹)/(1 + z⁻¹).
		FFilterSection FirstOrderSection(double K, double Zero, double Pole)
		{
			// Dividing by K − Pole makes the denominator's constant term 1, so no A0 is stored.
			// Poles are negative here, which keeps the divisor above zero.
			const double Scale = 1.0 / (K - Pole);
			FFilterSection Section;
			Section.B0 = static_cast<float>((K - Zero) * Scale);
			Section.B1 = static_cast<float>(-(K + Zero) * Scale);
			Section.A1 = static_cast<float>(-(K + Pole) * Scale);
			return Section;
		}

		// (s² + n1·s + n0) / (s² + d1·s + d0), the pairs of conjugate zeros and poles, through the
		// same transform.
		FFilterSection SecondOrderSection(double K, double N1, double N0, double D1, double D0)
		{
			const double KK = K * K;
			const double Scale = 1.0 / (KK + D1 * K + D0);
			FFilterSection Section;
			Section.B0 = static_cast<float>((KK + N1 * K + N0) * Scale);
			// The N1 term becomes K(1 − z⁻²) and has no z⁻¹ part, so only N0 and K² appear.
			Section.B1 = static_cast<float>(2.0 * (N0 - KK) * Scale);
			Section.B2 = static_cast<float>((KK - N1 * K + N0) * Scale);
			Section.A1 = static_cast<float>(2.0 * (D0 - KK) * Scale);
			Section.A2 = static_cast<float>((KK - D1 * K + D0) * Scale);
			return Section;
		}
	}

	bool DesignNearFieldSections(int32 Degree, double SourceDistance, double ReferenceRadius, double SampleRate,
		FNearFieldSections& OutSections)
	{
		OutSections = FNearFieldSections{};
		// SourceDistance alone may be infinite; a NaN fails its comparison with zero.
		const bool bValid = Degree >= 0 && Degree <= MaxAmbisonicOrder && std::isfinite(ReferenceRadius) && ReferenceRadius > 0.0
			&& SourceDistance > 0.0 && std::isfinite(SampleRate) && SampleRate > 0.0;
		if (!bValid)
		{
			return false;
		}
		if (Degree == 0)
		{
			return true;
		}
		// The cap: (R / r)^l at most 10^(cap / 20).
		const double Nearest = ReferenceRadius * std::pow(10.0, -MaxNearFieldBoostDb / (20.0 * Degree));
		// Closer sources are treated as if at Nearest, which moves towards the reference radius as
		// the degree rises. With a cap of 20 dB, degree 2 would stop at about 0.316 R.
		const double Distance = std::max(SourceDistance, Nearest);
		const double ZeroScale = std::isinf(Distance) ? 0.0 : SpeedOfSound / Distance;
		const double PoleScale = SpeedOfSound / ReferenceRadius;
		const double K = 2.0 * SampleRate;

		const FBesselRoots& Roots = BesselRootsOfDegree[Degree];
		for (int32 Index = 0; Index < Roots.NumRoots; ++Index)
		{
			const FRootOfBessel& Root = Roots.Roots[Index];
			// The exact comparison works because Solve stores a literal 0.0 for real roots.
			if (Root.Im == 0.0)
			{
				OutSections.Sections[OutSections.NumSections++] =
					FirstOrderSection(K, Root.Re * ZeroScale, Root.Re * PoleScale);
			}
			else
			{
				const double Norm = Root.Re * Root.Re + Root.Im * Root.Im;
				// A conjugate pair q gives s² − 2·Re(q)·s + |q|², hence one scale factor in the
				// linear term and two in the constant.
				OutSections.Sections[OutSections.NumSections++] = SecondOrderSection(K, -2.0 * Root.Re * ZeroScale,
					Norm * ZeroScale * ZeroScale, -2.0 * Root.Re * PoleScale, Norm * PoleScale * PoleScale);
			}
		}
		return true;
	}
}
