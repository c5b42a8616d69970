// The plain references of the test tree, compiled once in a file of their own (PlainReferences.cpp):
// every benchmark then runs the same compiled plain loop, with no constant of its caller folded
// in, as the module's own plain loops were compiled before the kernels replaced them.
#pragma once

namespace Bench::Plain
{
	void EncodeMix(int NumFrames, int NumInputChannels, const float* Input, int NumAmbiChannels, const float* Gains,
		float* Output);

	void SoundfieldChannelGains(int Order, float Azimuth, float Elevation, float* OutGains);
}
