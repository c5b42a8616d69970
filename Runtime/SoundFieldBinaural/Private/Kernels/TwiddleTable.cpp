/*
 * Fills the cosine and sine tables by folding each angle, so that the library functions see
 * arguments of at most π/4.
 */
#include "TwiddleTable.h"

#include <cmath>
#include <numbers>

void MakeTwiddleTable(int32 Size, std::vector<float>& Cos, std::vector<float>& Sin)
{
	Cos.resize(Size / 2 + 1);
	Sin.resize(Size / 2 + 1);
	const double Step = 2.0 * std::numbers::pi / Size;
	for (int32 J = 0; J <= Size / 2; ++J)
	{
		double C;
		double S;
		if (8 * J <= Size)
		{
			C = std::cos(Step * J);
			S = std::sin(Step * J);
		}
		else if (4 * J <= Size)
		{
			// With Size 16 and J = 3, cos(3π/8) comes from sin(π/8); J = 4 gives argument 0, hence
			// 0 and 1.
			C = std::sin(Step * (Size / 4 - J));
			S = std::cos(Step * (Size / 4 - J));
		}
		else if (8 * J <= 3 * Size)
		{
			C = -std::sin(Step * (J - Size / 4));
			S = std::cos(Step * (J - Size / 4));
		}
		else
		{
			C = -std::cos(Step * (Size / 2 - J));
			S = std::sin(Step * (Size / 2 - J));
		}
		Cos[J] = static_cast<float>(C);
		Sin[J] = static_cast<float>(S);
	}
}
