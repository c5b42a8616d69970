// Encodes a block, carries the packet through the archives and back, and observes a check.
#include "Assertions/CheckRecorder.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "SoundFieldRendering.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
	// Failures are added up rather than ending the program, so one run reports them all; main
	// turns the total into the exit code.
	int Failures = 0;

	void Expect(bool bCondition, const char* What)
	{
		if (!bCondition)
		{
			std::fprintf(stderr, "consumer: %s\n", What);
			++Failures;
		}
	}
}

int main()
{
	TArray<FSpeakerPositionInfo> Positions;
	Positions.Add({0, 330.0f, 0.0f, 1.0f});
	Positions.Add({1, 30.0f, 0.0f, 1.0f});
	FSoundfieldSpeakerPositionalData InputPositions;
	InputPositions.NumChannels = 2;
	// Holds the address of the local array, so Positions must outlive the encoding.
	InputPositions.ChannelPositions = &Positions;

	AlignedFloatBuffer Input;
	for (int Frame = 0; Frame < 64; ++Frame)
	{
		Input.Add(std::sin(0.1f * static_cast<float>(Frame)));
		Input.Add(0.25f);
	}
	FAmbisonicsSoundfieldSettings Settings;
	Settings.Order = 1;
	FAmbisonicsSoundfieldBuffer Packet;
	FSoundFieldEncoder Encoder;
	Encoder.EncodeAudioDirectlyFromOutputPositions(Input, InputPositions, Settings, Packet);
	// First order has (1 + 1)² = 4 channels, so 64 stereo frames become 256 samples.
	Expect(Packet.NumChannels == 4 && Packet.AudioBuffer.Num() == 64 * 4, "the encoded packet has 64 first-order frames");

	// Writer and reader must agree on swapping, as the bytes do not record their order. Both
	// settings have to give the same packet back.
	for (const bool bSwapped : {false, true})
	{
		TArray<uint8> Bytes;
		FMemoryWriter Writer(Bytes);
		Writer.SetByteSwapping(bSwapped);
		Packet.Serialize(Writer);
		// Four bytes for the sample count and four for the channel count surround the samples: 8 +
		// 4 · 256 = 1032 bytes.
		Expect(Bytes.Num() == 8 + 4 * Packet.AudioBuffer.Num(), "the saved packet takes 8 + 4 x samples bytes");

		FAmbisonicsSoundfieldBuffer Loaded;
		FMemoryReader Reader(Bytes);
		Reader.SetByteSwapping(bSwapped);
		Loaded.Serialize(Reader);
		Expect(!Reader.IsError() && Reader.GetRemainingBytes() == 0, "the saved packet loads completely");
		// The sizes are compared first, so memcmp runs only when both buffers hold that many
		// bytes.
		Expect(Loaded.NumChannels == Packet.NumChannels && Loaded.AudioBuffer.Num() == Packet.AudioBuffer.Num()
				&& std::memcmp(Loaded.AudioBuffer.GetData(), Packet.AudioBuffer.GetData(), 4 * Packet.AudioBuffer.Num()) == 0,
			"the loaded packet equals the saved one");
	}

	{
		// Declared before the decoder call so that it is in place when the check on the null
		// device fails.
		const FScopedCheckRecorder Recorder;
		Expect(CreateDefaultSourceAmbisonicsDecoder(nullptr) == nullptr, "no decoder without a device");
		Expect(Recorder.Count("InDevice") == 1, "the null device is reported as \"InDevice\"");
		Expect(!Recorder.IsEmpty()
				&& Recorder.GetReports()[0].File == "Runtime/SoundFieldRendering/Private/Module/SoundFieldRenderingModule.cpp",
			"the report names the module's source file");
	}
	Expect(GetVeyraAmbisonicsFormatName() == FName(u"Veyra Ambisonics"), "the format name");

	std::printf("consumer: %s\n", Failures == 0 ? "ok" : "FAILED");
	return Failures == 0 ? 0 : 1;
}
