// Small helpers shared by the decoder tests.
#pragma once

#include "AmbisonicsSoundfieldBuffer.h"
#include "Math/Quat.h"
#include "SoundfieldSpeakerPositions.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace DecoderTest
{
	inline std::vector<float> RandomSamples(int NumSamples, unsigned Seed)
	{
		std::mt19937 Random(Seed);
		std::uniform_real_distribution<float> Sample(-1.0f, 1.0f);
		std::vector<float> Samples(NumSamples);
		for (float& Value : Samples)
		{
			Value = Sample(Random);
		}
		return Samples;
	}

	inline AlignedFloatBuffer ToBuffer(const std::vector<float>& Samples)
	{
		AlignedFloatBuffer Buffer;
		Buffer.Append(Samples.data(), static_cast<int32>(Samples.size()));
		return Buffer;
	}

	inline std::vector<float> ToVector(const AlignedFloatBuffer& Buffer)
	{
		return std::vector<float>(Buffer.GetData(), Buffer.GetData() + Buffer.Num());
	}

	inline FAmbisonicsSoundfieldBuffer MakePacket(int NumChannels, const std::vector<float>& Samples,
		Vy::Math::TQuat<double> Rotation = Vy::Math::TQuat<double>::Identity)
	{
		FAmbisonicsSoundfieldBuffer Packet;
		Packet.NumChannels = NumChannels;
		Packet.AudioBuffer = ToBuffer(Samples);
		Packet.Rotation = Rotation;
		return Packet;
	}

	inline std::vector<FSpeakerPositionInfo> ToVector(const TArray<FSpeakerPositionInfo>& Layout)
	{
		return std::vector<FSpeakerPositionInfo>(Layout.GetData(), Layout.GetData() + Layout.Num());
	}

	// A turn of Degrees about the unit axis (X, Y, Z).
	inline Vy::Math::TQuat<double> AxisAngle(double X, double Y, double Z, double Degrees)
	{
		const double Half = Degrees * 3.14159265358979323846 / 360.0;
		const double S = std::sin(Half);
		return {X * S, Y * S, Z * S, std::cos(Half)};
	}

	inline Vy::Math::TQuat<double> RandomRotation(std::mt19937& Random)
	{
		std::normal_distribution<double> Normal;
		double X = Normal(Random), Y = Normal(Random), Z = Normal(Random), W = Normal(Random);
		const double Length = std::sqrt(X * X + Y * Y + Z * Z + W * W);
		return {X / Length, Y / Length, Z / Length, W / Length};
	}

	// Bitwise equality, so that −0 and +0 and NaN payloads count.
	inline bool SameBits(float A, float B)
	{
		return std::memcmp(&A, &B, sizeof(float)) == 0;
	}

	inline int CountDifferentBits(const std::vector<float>& A, const std::vector<float>& B)
	{
		if (A.size() != B.size())
		{
			return -1;
		}
		int Count = 0;
		for (size_t Index = 0; Index < A.size(); ++Index)
		{
			Count += SameBits(A[Index], B[Index]) ? 0 : 1;
		}
		return Count;
	}

	constexpr int AmbiChannelCounts[] = {4, 9, 16, 25, 36};

	inline int OrderOf(int NumAmbiChannels)
	{
		return static_cast<int>(std::lround(std::sqrt(double(NumAmbiChannels)))) - 1;
	}
}
