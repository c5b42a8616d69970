// Drives the encoder, both decode paths, the rotations of every order and the gain
// computation with arbitrary arguments, in arbitrary sequences on one encoder, one decoder and
// one rotator. The sanitizers report any access outside an array; the target itself checks the
// documented length guarantees.
#include "AmbisonicsFormat.h"
#include "Assertions/CheckRecorder.h"
#include "SoundFieldRendering.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstdlib>

namespace
{
	constexpr int MaxSamples = 4096;

	float AnyFloat(FuzzedDataProvider& Data)
	{
		return std::bit_cast<float>(Data.ConsumeIntegral<uint32>());
	}

	double AnyDouble(FuzzedDataProvider& Data)
	{
		// Mostly ordinary values, sometimes any bit pattern (NaN, infinities, huge, denormal).
		if (Data.ConsumeBool())
		{
			return std::bit_cast<double>(Data.ConsumeIntegral<uint64>());
		}
		return Data.ConsumeFloatingPointInRange(-2.0, 2.0);
	}

	int32 AnyCount(FuzzedDataProvider& Data, int32 Typical)
	{
		switch (Data.ConsumeIntegralInRange(0, 3))
		{
		case 0: return Data.ConsumeIntegralInRange(-2, Typical);
		case 1: return Data.PickValueInArray({4, 9, 16, 25, 36, 1, 2, 6, 8, 12});
		// Extremes whose products with other counts overflow 32 bits, and large counts that a
		// corrupt stream may carry; arbitrary mid-size counts only ask for legitimately huge work.
		case 2: return Data.PickValueInArray({-2147483647 - 1, -1, 2147483647, 65536, 46341});
		default: return Data.ConsumeIntegralInRange(0, 64);
		}
	}

	void FillSamples(FuzzedDataProvider& Data, AlignedFloatBuffer& Buffer)
	{
		Buffer.Reset();
		const int32 Num = Data.ConsumeIntegralInRange(0, MaxSamples);
		const bool bArbitraryBits = Data.ConsumeBool();
		for (int32 Index = 0; Index < Num && Data.remaining_bytes() > 0; ++Index)
		{
			Buffer.Add(bArbitraryBits ? AnyFloat(Data) : Data.ConsumeFloatingPointInRange(-1.0f, 1.0f));
		}
		// Length beyond the bytes left: pad so that large blocks are reached cheaply.
		while (Buffer.Num() < Num)
		{
			Buffer.Add(0.25f);
		}
	}

	struct FPositions
	{
		TArray<FSpeakerPositionInfo> List;
		FSoundfieldSpeakerPositionalData Data;
	};

	void FillPositions(FuzzedDataProvider& Data, FPositions& Out)
	{
		Out.List.Reset();
		const int32 NumEntries = Data.ConsumeIntegralInRange(0, 40);
		for (int32 Index = 0; Index < NumEntries; ++Index)
		{
			FSpeakerPositionInfo Speaker;
			Speaker.Channel = Data.ConsumeBool() ? Data.ConsumeIntegralInRange(-1, 18) : Data.ConsumeIntegral<int32>();
			Speaker.Azimuth = Data.ConsumeBool() ? Data.ConsumeFloatingPointInRange(-400.0f, 400.0f) : AnyFloat(Data);
			Speaker.Elevation = Data.ConsumeBool() ? Data.ConsumeFloatingPointInRange(-90.0f, 90.0f) : AnyFloat(Data);
			Out.List.Add(Speaker);
		}
		// Layouts come from the host: their counts are plausible or plainly invalid. (Work and
		// memory follow the counts a caller passes, so absurd but valid ones are not fuzzed.)
		Out.Data.NumChannels = Data.ConsumeBool() ? NumEntries
			: (Data.ConsumeBool() ? Data.ConsumeIntegralInRange(-2, 64) : Data.PickValueInArray({-2147483647 - 1, -1}));
		Out.Data.ChannelPositions = Data.ConsumeIntegralInRange(0, 7) == 0 ? nullptr : &Out.List;
		Out.Data.Rotation = {AnyDouble(Data), AnyDouble(Data), AnyDouble(Data), AnyDouble(Data)};
	}

	void FillPacket(FuzzedDataProvider& Data, FAmbisonicsSoundfieldBuffer& Packet)
	{
		FillSamples(Data, Packet.AudioBuffer);
		Packet.NumChannels = AnyCount(Data, 40);
		Packet.Rotation = {AnyDouble(Data), AnyDouble(Data), AnyDouble(Data), AnyDouble(Data)};
	}

	void ResizeOutput(FuzzedDataProvider& Data, AlignedFloatBuffer& Output)
	{
		Output.Reset();
		Output.AddZeroed(Data.ConsumeIntegralInRange(0, MaxSamples * 2));
	}

	void Require(bool bCondition)
	{
		if (!bCondition)
		{
			std::abort();
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size)
{
	FuzzedDataProvider Data(Bytes, Size);
	FScopedCheckRecorder Recorder; // reports are expected; keep them off stderr

	FSoundFieldEncoder Encoder;
	FSoundFieldDecoder Decoder;
	FAmbisonicsRotator Rotator;
	FAmbisonicsSoundfieldBuffer Packet;
	FAmbisonicsSoundfieldBuffer OtherPacket;
	FAmbisonicsSoundfieldSettings Settings;
	FPositions Positions;
	AlignedFloatBuffer Samples;
	AlignedFloatBuffer Output;

	for (int Step = 0; Step < 16 && Data.remaining_bytes() > 0; ++Step)
	{
		Recorder.Clear();
		switch (Data.ConsumeIntegralInRange(0, 8))
		{
		case 0:
			FillSamples(Data, Samples);
			FillPositions(Data, Positions);
			// Orders from 6 to ~46000 legitimately ask for huge silent outputs; beyond, the counts
			// overflow and the encoder refuses them.
			Settings.Order = Data.ConsumeBool() ? Data.ConsumeIntegralInRange(-3, 8)
												: Data.PickValueInArray({-2147483647 - 1, 2147483647, 46340, 65536, -46342});
			Encoder.EncodeAudioDirectlyFromOutputPositions(Samples, Positions.Data, Settings, Packet);
			break;
		case 1:
		{
			if (Data.ConsumeBool())
			{
				FillPacket(Data, Packet);
			}
			FillPositions(Data, Positions);
			ResizeOutput(Data, Output);
			const int32 OutputNum = Output.Num();
			Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Packet, Positions.Data, Output);
			Require(Output.Num() == OutputNum); // the direct decode never changes the length
			break;
		}
		case 2:
			if (Data.ConsumeBool())
			{
				FillPacket(Data, Packet);
			}
			FillPositions(Data, Positions);
			ResizeOutput(Data, Output);
			Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Packet, Positions.Data, Output);
			break;
		case 3:
			FillSamples(Data, Samples);
			FSoundFieldDecoder::FoaRotationInPlace(Samples, AnyFloat(Data), AnyFloat(Data), AnyFloat(Data));
			break;
		case 4:
		{
			FillPacket(Data, Packet);
			FAmbisonicsSoundfieldBuffer& Target = Data.ConsumeBool() ? Packet : OtherPacket;
			if (&Target == &OtherPacket)
			{
				ResizeOutput(Data, OtherPacket.AudioBuffer);
			}
			const int32 TargetNum = Target.AudioBuffer.Num();
			const Vy::Math::TQuat<double> End{AnyDouble(Data), AnyDouble(Data), AnyDouble(Data), AnyDouble(Data)};
			const Vy::Math::TQuat<double> Start{AnyDouble(Data), AnyDouble(Data), AnyDouble(Data), AnyDouble(Data)};
			FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(Packet, Target, End, Start);
			Require(Target.AudioBuffer.Num() == TargetNum);
			break;
		}
		case 5:
		{
			float Gains[SoundFieldRendering::MaxAmbisonicChannels + 1];
			Gains[SoundFieldRendering::MaxAmbisonicChannels] = 7.0f;
			FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(
				Data.ConsumeIntegralInRange(-2, 7), AnyFloat(Data), AnyFloat(Data), Gains);
			Require(Gains[SoundFieldRendering::MaxAmbisonicChannels] == 7.0f);
			break;
		}
		case 7:
		{
			// Any order's packet, in place or into another, turned between any two quaternions.
			FillPacket(Data, Packet);
			Packet.Rotation = {AnyDouble(Data), AnyDouble(Data), AnyDouble(Data), AnyDouble(Data)};
			Packet.PreviousRotation = {AnyDouble(Data), AnyDouble(Data), AnyDouble(Data), AnyDouble(Data)};
			FAmbisonicsSoundfieldBuffer& Target = Data.ConsumeBool() ? Packet : OtherPacket;
			if (Rotator.RotatePacket(Packet, Target))
			{
				Require(Target.AudioBuffer.Num() == Packet.AudioBuffer.Num() / Packet.NumChannels * Packet.NumChannels);
			}
			break;
		}
		case 8:
		{
			// A block of any count into an output of any length, guarded past its end.
			FillSamples(Data, Samples);
			ResizeOutput(Data, Output);
			const int32 NumOutput = Output.Num();
			Output.Add(7.0f);
			const Vy::Math::TQuat<double> Start{AnyDouble(Data), AnyDouble(Data), AnyDouble(Data), AnyDouble(Data)};
			const Vy::Math::TQuat<double> End{AnyDouble(Data), AnyDouble(Data), AnyDouble(Data), AnyDouble(Data)};
			const bool bInPlace = Data.ConsumeBool();
			Rotator.Rotate(Samples.GetData(), Samples.Num(), bInPlace ? Samples.GetData() : Output.GetData(),
				bInPlace ? Samples.Num() : NumOutput, AnyCount(Data, 40), Start, End);
			Require(Output[NumOutput] == 7.0f);
			break;
		}
		default:
		{
			Vy::Math::TMatrix<double> Matrix;
			FSphericalHarmonicCalculator::GenerateFirstOrderRotationMatrixGivenDegrees(
				AnyFloat(Data), AnyFloat(Data), AnyFloat(Data), Matrix);
			FSphericalHarmonicCalculator::GenerateFirstOrderRotationMatrixGivenRadians(
				AnyFloat(Data), AnyFloat(Data), AnyFloat(Data), Matrix);
			break;
		}
		}
	}
	return 0;
}
