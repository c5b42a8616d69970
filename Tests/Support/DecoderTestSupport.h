// Packets, buffers, rotations and channel counts shared by the tests.
#pragma once

#include "AmbisonicsSoundfieldBuffer.h"
#include "Bits.h"
#include "Buffers.h"
#include "Math/Quat.h"
#include "RandomSamples.h"
#include "SoundfieldSpeakerPositions.h"

#include <cmath>
#include <random>
#include <vector>

namespace TestSupport
{
	// NumChannels is stored as given and not checked against Samples, so the caller must keep the
	// two consistent.
	inline FAmbisonicsSoundfieldBuffer MakePacket(int NumChannels, const std::vector<float>& Samples,
		Vy::Math::TQuat<double> Rotation = Vy::Math::TQuat<double>::Identity)
	{
		FAmbisonicsSoundfieldBuffer Packet;
		Packet.NumChannels = NumChannels;
		Packet.AudioBuffer = ToBuffer(Samples);
		Packet.Rotation = Rotation;
		return Packet;
	}

	// A turn of Degrees about the unit axis (X, Y, Z).
	inline Vy::Math::TQuat<double> AxisAngle(double X, double Y, double Z, double Degrees)
	{
		// Half the angle in radians: 90 degrees gives π/4, so S and W both come to about 0.7071.
		const double Half = Degrees * 3.14159265358979323846 / 360.0;
		const double S = std::sin(Half);
		return {X * S, Y * S, Z * S, std::cos(Half)};
	}

	// Four independent normal draws favour no direction in four dimensions, so scaling them to
	// unit length gives uniformly distributed rotations.
	inline Vy::Math::TQuat<double> RandomRotation(std::mt19937& Random)
	{
		std::normal_distribution<double> Normal;
		double X = Normal(Random), Y = Normal(Random), Z = Normal(Random), W = Normal(Random);
		const double Length = std::sqrt(X * X + Y * Y + Z * Z + W * W);
		return {X / Length, Y / Length, Z / Length, W / Length};
	}

	constexpr int AmbiChannelCounts[] = {4, 9, 16, 25, 36};

	inline int OrderOf(int NumAmbiChannels)
	{
		// Inverts (Order + 1)²: 16 channels have the root 4, hence order 3.
		return static_cast<int>(std::lround(std::sqrt(double(NumAmbiChannels)))) - 1;
	}
}
