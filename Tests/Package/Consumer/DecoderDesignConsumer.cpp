// Designs a first-order sampling decoder for a square of speakers through the decoder design
// library of the package: one row of 4 gains per speaker, the left speakers taking the left
// harmonic with a plus sign and the right ones with a minus.
#include "DecoderDesign.h"

#include <cstdio>

int main()
{
	const std::vector<FDesignSpeaker> Square = {{0, 315.0, 0.0}, {1, 45.0, 0.0}, {4, 225.0, 0.0}, {5, 135.0, 0.0}};
	FDecoderDesignRequest Request;
	Request.Method = EDecoderMethod::Sampling;
	Request.Order = 1;
	const FDecoderDesign Design = DesignDecoder(Request, Square);
	// ACN 1 is Y, positive to the left; the rows are front left, front right, back left, back right.
	const bool bOk = Design.IsValid() && Design.Gains.size() == 4 * 4 && Design.Gains[0 * 4 + 1] > 0.0f
		&& Design.Gains[2 * 4 + 1] > 0.0f
		&& Design.Gains[1 * 4 + 1] < 0.0f && Design.Gains[3 * 4 + 1] < 0.0f;
	std::printf("decoder-design-consumer: %s%s\n", bOk ? "ok" : "FAILED ", Design.Error.c_str());
	return bOk ? 0 : 1;
}
