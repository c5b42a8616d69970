#include "AmbisonicConventions.h"

#include "AmbisonicsFormat.h"
#include "InterchangeError.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
	struct FConventionName
	{
		EAmbisonicConvention Convention;
		const char* Name;
	};
	constexpr FConventionName ConventionNames[] = {
		{EAmbisonicConvention::AmbiX, "ambix"}, {EAmbisonicConvention::FuMa, "fuma"}, {EAmbisonicConvention::N3D, "n3d"}};

	// FuMa channel k in ACN order, with the factor that turns its FuMa (MaxN) gain into the
	// SN3D gain. From the conversion table of Nachbar, Zotter, Deleflie and Sontacchi, "AMBIX -
	// A Suggested Ambisonics Format", Ambisonics Symposium 2011 (Malham's channel definitions
	// up to third order): W·√2; X, Y, Z, R, K unchanged; S, T, U, V ·√3/2; L, M ·√(32/45);
	// N, O ·√5/3; P, Q ·√(5/8).
	struct FFuMaChannel
	{
		int32 AcnChannel;
		double ToSn3d;
	};
	const FFuMaChannel FuMaChannels[16] = {
		{0, std::sqrt(2.0)}, // W
		{3, 1.0}, // X
		{1, 1.0}, // Y
		{2, 1.0}, // Z
		{6, 1.0}, // R
		{7, std::sqrt(3.0) / 2.0}, // S
		{5, std::sqrt(3.0) / 2.0}, // T
		{8, std::sqrt(3.0) / 2.0}, // U
		{4, std::sqrt(3.0) / 2.0}, // V
		{12, 1.0}, // K
		{13, std::sqrt(32.0 / 45.0)}, // L
		{11, std::sqrt(32.0 / 45.0)}, // M
		{14, std::sqrt(5.0) / 3.0}, // N
		{10, std::sqrt(5.0) / 3.0}, // O
		{15, std::sqrt(5.0 / 8.0)}, // P
		{9, std::sqrt(5.0 / 8.0)}, // Q
	};

	void CheckOrder(EAmbisonicConvention Convention, int32 Order)
	{
		if (Order < 0 || Order > GetMaxOrder(Convention))
		{
			throw FInterchangeError(std::string(GetConventionName(Convention)) + " has no order " + std::to_string(Order)
				+ " (orders 0 to " + std::to_string(GetMaxOrder(Convention)) + ")");
		}
	}

	// Convention channel c feeds ambiX channel AcnOf(c) with gain ToAmbiX(c), one to one.
	struct FChannelPairing
	{
		std::vector<int32> AcnChannel; // [convention channel]
		std::vector<double> ToAmbiX; // [convention channel]
	};

	FChannelPairing PairChannels(EAmbisonicConvention Convention, int32 Order)
	{
		CheckOrder(Convention, Order);
		const int32 NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		FChannelPairing Pairing;
		for (int32 Channel = 0; Channel < NumChannels; ++Channel)
		{
			switch (Convention)
			{
			case EAmbisonicConvention::AmbiX:
				Pairing.AcnChannel.push_back(Channel);
				Pairing.ToAmbiX.push_back(1.0);
				break;
			case EAmbisonicConvention::N3D:
				Pairing.AcnChannel.push_back(Channel);
				Pairing.ToAmbiX.push_back(1.0 / std::sqrt(2.0 * SoundFieldRendering::DegreeOfChannel(Channel) + 1.0));
				break;
			case EAmbisonicConvention::FuMa:
				Pairing.AcnChannel.push_back(FuMaChannels[Channel].AcnChannel);
				Pairing.ToAmbiX.push_back(FuMaChannels[Channel].ToSn3d);
				break;
			}
		}
		return Pairing;
	}

	FChannelMatrix ZeroMatrix(int32 NumChannels)
	{
		return FChannelMatrix{NumChannels, NumChannels, std::vector<double>(static_cast<std::size_t>(NumChannels * NumChannels), 0.0)};
	}
}

const char* GetConventionName(EAmbisonicConvention Convention)
{
	for (const FConventionName& Entry : ConventionNames)
	{
		if (Entry.Convention == Convention)
		{
			return Entry.Name;
		}
	}
	return "?";
}

std::optional<EAmbisonicConvention> FindConvention(const std::string& Name)
{
	for (const FConventionName& Entry : ConventionNames)
	{
		if (Name == Entry.Name)
		{
			return Entry.Convention;
		}
	}
	return std::nullopt;
}

std::string ListConventionNames()
{
	std::string Names;
	for (const FConventionName& Entry : ConventionNames)
	{
		Names += (Names.empty() ? "" : ", ") + std::string(Entry.Name);
	}
	return Names;
}

int32 GetMaxOrder(EAmbisonicConvention Convention)
{
	return Convention == EAmbisonicConvention::FuMa ? 3 : 5;
}

FChannelMatrix FChannelMatrix::Identity(int32 NumChannels)
{
	FChannelMatrix Matrix = ZeroMatrix(NumChannels);
	for (int32 Channel = 0; Channel < NumChannels; ++Channel)
	{
		Matrix.Gains[static_cast<std::size_t>(Channel * NumChannels + Channel)] = 1.0;
	}
	return Matrix;
}

bool FChannelMatrix::IsIdentity() const
{
	if (NumInputs != NumOutputs)
	{
		return false;
	}
	for (int32 Output = 0; Output < NumOutputs; ++Output)
	{
		for (int32 Input = 0; Input < NumInputs; ++Input)
		{
			if (!(At(Output, Input) == (Output == Input ? 1.0 : 0.0)))
			{
				return false;
			}
		}
	}
	return true;
}

void FChannelMatrix::ApplyFrame(const float* InFrame, float* OutFrame) const
{
	const double* Row = Gains.data();
	for (int32 Output = 0; Output < NumOutputs; ++Output, Row += NumInputs)
	{
		double Sum = 0.0;
		for (int32 Input = 0; Input < NumInputs; ++Input)
		{
			Sum += Row[Input] * static_cast<double>(InFrame[Input]);
		}
		OutFrame[Output] = static_cast<float>(Sum);
	}
}

void FChannelMatrix::Apply(const float* In, int32 InStride, int32 NumFrames, float* Out, int32 OutStride) const
{
	const bool bIdentity = IsIdentity();
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		const float* InFrame = In + static_cast<std::ptrdiff_t>(Frame) * InStride;
		float* OutFrame = Out + static_cast<std::ptrdiff_t>(Frame) * OutStride;
		if (!bIdentity)
		{
			ApplyFrame(InFrame, OutFrame);
			continue;
		}
		// The identity's sums of finite samples: each sample itself, but a zero's sum starts from
		// +0 and stays +0. A frame holding an infinity or a NaN (all-ones exponent) is summed.
		uint32_t NonFinite = 0;
		for (int32 Channel = 0; Channel < NumOutputs; ++Channel)
		{
			OutFrame[Channel] = InFrame[Channel] + 0.0f;
			NonFinite |= (std::bit_cast<uint32_t>(InFrame[Channel]) & 0x7f800000u) == 0x7f800000u ? 1u : 0u;
		}
		if (NonFinite != 0)
		{
			ApplyFrame(InFrame, OutFrame);
		}
	}
}

FChannelMatrix MakeConversionToAmbiX(EAmbisonicConvention Convention, int32 Order)
{
	const FChannelPairing Pairing = PairChannels(Convention, Order);
	const int32 NumChannels = static_cast<int32>(Pairing.AcnChannel.size());
	FChannelMatrix Matrix = ZeroMatrix(NumChannels);
	for (int32 Channel = 0; Channel < NumChannels; ++Channel)
	{
		Matrix.Gains[static_cast<std::size_t>(Pairing.AcnChannel[Channel] * NumChannels + Channel)] = Pairing.ToAmbiX[Channel];
	}
	return Matrix;
}

FChannelMatrix MakeConversionFromAmbiX(EAmbisonicConvention Convention, int32 Order)
{
	const FChannelPairing Pairing = PairChannels(Convention, Order);
	const int32 NumChannels = static_cast<int32>(Pairing.AcnChannel.size());
	FChannelMatrix Matrix = ZeroMatrix(NumChannels);
	for (int32 Channel = 0; Channel < NumChannels; ++Channel)
	{
		Matrix.Gains[static_cast<std::size_t>(Channel * NumChannels + Pairing.AcnChannel[Channel])] = 1.0 / Pairing.ToAmbiX[Channel];
	}
	return Matrix;
}
