// Separate encoders, decoders and packets on separate threads at the same time. The threads
// share only read-only data: the mixer's default layouts, the decoder's virtual speaker table
// and the module's other static data. Each thread must get exactly the bits it gets alone,
// and the checks it reports must reach its own recorder only.
#include "AmbisonicsFormat.h"
#include "AudioMixerDevice.h"
#include "MainMixerDevice.h"
#include "Assertions/CheckRecorder.h"
#include "RecordingSoundfieldFactory.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "SoundFieldRendering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <latch>
#include <random>
#include <thread>
#include <vector>

namespace
{
	using FQuat = Vy::Math::TQuat<double>;
	constexpr int NumThreads = 8;
	constexpr int NumBlocks = 40;
	constexpr int32 NumFrames = 64;

	// FNV-1a over the bits of every value handed in.
	class FHash
	{
	public:
		void Add(const void* Data, size_t NumBytes)
		{
			const unsigned char* Bytes = static_cast<const unsigned char*>(Data);
			for (size_t Index = 0; Index < NumBytes; ++Index)
			{
				Value = (Value ^ Bytes[Index]) * 1099511628211ull;
			}
		}
		void Add(const AlignedFloatBuffer& Buffer) { Add(Buffer.GetData(), sizeof(float) * Buffer.Num()); }
		uint64 Get() const { return Value; }

	private:
		uint64 Value = 14695981039346656037ull;
	};

	FQuat RandomRotation(std::mt19937& Random)
	{
		std::normal_distribution<double> Normal;
		const double X = Normal(Random), Y = Normal(Random), Z = Normal(Random), W = Normal(Random);
		const double Length = std::sqrt(X * X + Y * Y + Z * Z + W * W);
		return {X / Length, Y / Length, Z / Length, W / Length};
	}

	void FillRandom(AlignedFloatBuffer& Buffer, int32 Num, std::mt19937& Random)
	{
		std::uniform_real_distribution<float> Sample(-1.0f, 1.0f);
		Buffer.Reset();
		for (int32 Index = 0; Index < Num; ++Index)
		{
			Buffer.Add(Sample(Random));
		}
	}

	FSoundfieldSpeakerPositionalData Positions(const TArray<FSpeakerPositionInfo>* Layout, const FQuat& Rotation)
	{
		FSoundfieldSpeakerPositionalData Data;
		Data.NumChannels = Layout ? Layout->Num() : 0;
		Data.ChannelPositions = Layout;
		Data.Rotation = Rotation;
		return Data;
	}

	struct FResult
	{
		uint64 Hash = 0;
		int NumReports = 0;
		int NumReportsOfOtherThreads = 0;
	};

	// Everything one thread does, with objects of its own; Seed picks the inputs, orders and
	// layouts. With bBadInput the thread also makes calls that report checks.
	FResult Work(unsigned Seed, bool bBadInput)
	{
		FScopedCheckRecorder Recorder;
		std::mt19937 Random(Seed);
		FHash Hash;

		const int32 InputCounts[] = {1, 2, 6, 8, 12};
		const int32 OutputCounts[] = {1, 2, 4, 6, 8, 12};
		const TArray<FSpeakerPositionInfo>* InputLayout =
			FSoundFieldDecoder::GetDefaultChannelPositions(InputCounts[Seed % std::size(InputCounts)]);
		const TArray<FSpeakerPositionInfo>* OutputLayout =
			FSoundFieldDecoder::GetDefaultChannelPositions(OutputCounts[Seed % std::size(OutputCounts)]);

		FAmbisonicsSoundfieldSettings Settings;
		Settings.Order = 1 + static_cast<int32>(Seed % 5);
		FSoundFieldEncoder Encoder;
		FSoundFieldEncoder FirstOrderEncoder;
		FAmbisonicsSoundfieldSettings FirstOrder;
		FirstOrder.Order = 1;
		FSoundFieldDecoder Decoder;
		FSoundFieldDecoder SevenOneDecoder;
		AlignedFloatBuffer Input, DirectOutput, SevenOneOutput;
		FAmbisonicsSoundfieldBuffer Packet, FoaPacket, Bed;
		FQuat BedStart = FQuat::Identity;

		for (int Block = 0; Block < NumBlocks; ++Block)
		{
			const FQuat Listener = RandomRotation(Random);
			const FQuat Device = RandomRotation(Random);
			FillRandom(Input, NumFrames * InputLayout->Num(), Random);

			Encoder.EncodeAudioDirectlyFromOutputPositions(Input, Positions(InputLayout, Listener), Settings, Packet);
			Hash.Add(Packet.AudioBuffer);

			DirectOutput.Reset();
			DirectOutput.AddZeroed(NumFrames * OutputLayout->Num());
			Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Packet, Positions(OutputLayout, Device), DirectOutput);
			Hash.Add(DirectOutput);

			FirstOrderEncoder.EncodeAudioDirectlyFromOutputPositions(
				Input, Positions(InputLayout, Listener), FirstOrder, FoaPacket);
			FoaPacket.Rotation = RandomRotation(Random);
			SevenOneOutput.Reset();
			SevenOneOutput.AddZeroed(NumFrames * OutputLayout->Num());
			SevenOneDecoder.DecodeAudioToSevenOneAndDownmixToDevice(FoaPacket, Positions(OutputLayout, Device), SevenOneOutput);
			Hash.Add(SevenOneOutput);

			Bed = FoaPacket;
			const FQuat BedEnd = RandomRotation(Random);
			FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(FoaPacket, Bed, BedEnd, BedStart);
			BedStart = BedEnd;
			const auto Euler = Listener.Euler();
			FSoundFieldDecoder::FoaRotationInPlace(
				Bed.AudioBuffer, static_cast<float>(Euler.X), static_cast<float>(Euler.Y), static_cast<float>(Euler.Z));
			Hash.Add(Bed.AudioBuffer);

			Vy::Math::TMatrix<double> Matrix;
			FSphericalHarmonicCalculator::GenerateFirstOrderRotationMatrixGivenDegrees(
				static_cast<float>(Euler.X), static_cast<float>(Euler.Y), static_cast<float>(Euler.Z), Matrix);
			Hash.Add(&Matrix, sizeof(Matrix));

			// A copy of the packet through the archive form.
			const std::unique_ptr<ISoundfieldPacket> Copy = Packet.Duplicate();
			TArray<uint8> Bytes;
			FMemoryWriter Writer(Bytes);
			Copy->Serialize(Writer);
			FAmbisonicsSoundfieldBuffer Loaded;
			FMemoryReader Reader(Bytes);
			Loaded.Serialize(Reader);
			Hash.Add(Loaded.AudioBuffer);
			Hash.Add(&Loaded.NumChannels, sizeof(Loaded.NumChannels));

			if (bBadInput)
			{
				// Each reports one check of its own.
				FSoundfieldSpeakerPositionalData NoPositions = Positions(InputLayout, Listener);
				NoPositions.ChannelPositions = nullptr;
				Encoder.EncodeAudioDirectlyFromOutputPositions(Input, NoPositions, Settings, Packet);
				float Gains[SoundFieldRendering::MaxAmbisonicChannels];
				FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains(6, 0.0f, 0.0f, Gains);
			}
		}

		FResult Result;
		Result.Hash = Hash.Get();
		Result.NumReports = static_cast<int>(Recorder.GetReports().size());
		Result.NumReportsOfOtherThreads = static_cast<int>(Recorder.GetReports().size())
			- Recorder.Count("InputPositions.ChannelPositions") - Recorder.Count("Order >= 0 && Order <= 5");
		return Result;
	}
}

TEST(SeparateObjects, EncodersAndDecodersOnSeparateThreadsGiveTheBitsTheyGiveAlone)
{
	TestSupport::FMainMixerDevice Main;
	std::vector<FResult> Alone(NumThreads);
	for (int Index = 0; Index < NumThreads; ++Index)
	{
		Alone[Index] = Work(100 + Index, Index % 2 == 1);
	}

	std::vector<FResult> Together(NumThreads);
	std::latch Start(NumThreads);
	std::vector<std::thread> Threads;
	for (int Index = 0; Index < NumThreads; ++Index)
	{
		Threads.emplace_back([&, Index] {
			Start.arrive_and_wait();
			Together[Index] = Work(100 + Index, Index % 2 == 1);
		});
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}

	for (int Index = 0; Index < NumThreads; ++Index)
	{
		SCOPED_TRACE(Index);
		EXPECT_EQ(Together[Index].Hash, Alone[Index].Hash);
		// Bad-input threads report two checks per block, the others none, and no thread sees
		// another thread's reports.
		EXPECT_EQ(Together[Index].NumReports, Index % 2 == 1 ? 2 * NumBlocks : 0);
		EXPECT_EQ(Together[Index].NumReportsOfOtherThreads, 0);
	}
	// Different seeds make different work: equal hashes would mean nothing was hashed.
	EXPECT_NE(Alone[0].Hash, Alone[2].Hash);
}

TEST(SeparateObjects, OneUnchangingPacketIsDuplicatedByManyThreadsAtOnce)
{
	std::mt19937 Random(9);
	FAmbisonicsSoundfieldBuffer Source;
	Source.NumChannels = 16;
	FillRandom(Source.AudioBuffer, 16 * NumFrames, Random);
	Source.Rotation = RandomRotation(Random);
	Source.PreviousRotation = RandomRotation(Random);

	std::vector<std::unique_ptr<ISoundfieldPacket>> Copies(NumThreads * 4);
	std::latch Start(NumThreads);
	std::vector<std::thread> Threads;
	for (int Index = 0; Index < NumThreads; ++Index)
	{
		Threads.emplace_back([&, Index] {
			Start.arrive_and_wait();
			for (int Round = 0; Round < 4; ++Round)
			{
				Copies[Index * 4 + Round] = Source.Duplicate();
			}
		});
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	for (const auto& Copy : Copies)
	{
		const auto& Packet = static_cast<const FAmbisonicsSoundfieldBuffer&>(*Copy);
		ASSERT_EQ(Packet.AudioBuffer.Num(), Source.AudioBuffer.Num());
		EXPECT_NE(Packet.AudioBuffer.GetData(), Source.AudioBuffer.GetData());
		EXPECT_EQ(std::memcmp(Packet.AudioBuffer.GetData(), Source.AudioBuffer.GetData(),
					  sizeof(float) * Source.AudioBuffer.Num()),
			0);
		EXPECT_EQ(Packet.NumChannels, 16);
		EXPECT_EQ(Packet.Rotation, Source.Rotation);
		EXPECT_EQ(Packet.PreviousRotation, Source.PreviousRotation);
	}
}

// The first calls of the format name, the default settings and the default decoder race with
// each other here (the default decoder makes both statics itself); FirstCallTests.cpp races
// each of them with itself. Runs in a process of its own, so these are the first calls.
TEST(FirstCalls, TheThreeFirstCallsRacingEachOtherAgree)
{
	constexpr int NumRacers = 15;
	// The factory is registered under a name made here, so that the format name's static is
	// still unmade when the threads start.
	TestSupport::FRecordingSoundfieldFactory Factory(FName(u"Veyra Ambisonics", EFindName::FindOrAdd));
	Audio::FMixerDevice Device;
	std::vector<FName> Names(NumRacers);
	std::vector<FAmbisonicsSoundfieldSettings*> Settings(NumRacers, nullptr);
	std::vector<std::unique_ptr<ISoundfieldDecoderStream>> Streams(NumRacers);
	std::latch Start(NumRacers);
	std::vector<std::thread> Threads;
	for (int Index = 0; Index < NumRacers; ++Index)
	{
		Threads.emplace_back([&, Index] {
			Start.arrive_and_wait();
			switch (Index % 3)
			{
			case 0: Names[Index] = GetVeyraAmbisonicsFormatName(); break;
			case 1: Settings[Index] = &GetAmbisonicsSourceDefaultSettings(); break;
			default: Streams[Index] = CreateDefaultSourceAmbisonicsDecoder(&Device); break;
			}
		});
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}

	const FName Expected(u"Veyra Ambisonics", EFindName::FindOrAdd);
	FAmbisonicsSoundfieldSettings* const Shared = &GetAmbisonicsSourceDefaultSettings();
	for (int Index = 0; Index < NumRacers; ++Index)
	{
		switch (Index % 3)
		{
		case 0: EXPECT_EQ(Names[Index], Expected); break;
		case 1: EXPECT_EQ(Settings[Index], Shared); break;
		default: EXPECT_NE(Streams[Index], nullptr); break;
		}
	}
	const auto Calls = Factory.GetCalls();
	ASSERT_EQ(Calls.size(), static_cast<size_t>(NumRacers / 3));
	for (const auto& Call : Calls)
	{
		EXPECT_EQ(Call.Settings, Shared);
		EXPECT_EQ(Call.OrderSeen, 1);
	}
	EXPECT_EQ(Shared->Order, 1);
}
