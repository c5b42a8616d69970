// Packet save and load through the memory archives: "packet/…" saves a packet of first- or
// third-order audio into a byte array that keeps its storage, or loads one into a packet whose
// storage already fits, beside the array's former transfer of one value at a time.
#include "AmbisonicsFormat.h"
#include "AmbisonicsSoundfieldBuffer.h"
#include "BenchmarkSupport.h"
#include "PlainReferences.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
	struct FPacketCase
	{
		FPacketCase(int InNumChannels, int InNumFrames) : NumChannels(InNumChannels), NumFrames(InNumFrames)
		{
			const std::vector<float> Samples = Bench::RandomSamples(size_t(NumFrames) * NumChannels, 41);
			Packet.NumChannels = NumChannels;
			Packet.AudioBuffer.Append(Samples.data(), static_cast<int32>(Samples.size()));
			FMemoryWriter Writer(Saved);
			Packet.Serialize(Writer);

			// Both transfers must give the same bytes and samples before either is timed.
			TArray<uint8> PlainSaved;
			FMemoryWriter PlainWriter(PlainSaved);
			SavePlain(PlainWriter);
			FAmbisonicsSoundfieldBuffer Loaded;
			FMemoryReader Reader(Saved);
			LoadPlain(Reader, Loaded);
			bSame = PlainSaved == Saved && Loaded.AudioBuffer == Packet.AudioBuffer && Loaded.NumChannels == NumChannels;
		}

		void SavePlain(FArchive& Ar)
		{
			Bench::Plain::SerializeFloatsOneByOne(Ar, Packet.AudioBuffer);
			Ar << Packet.NumChannels;
		}

		static void LoadPlain(FArchive& Ar, FAmbisonicsSoundfieldBuffer& Into)
		{
			Bench::Plain::SerializeFloatsOneByOne(Ar, Into.AudioBuffer);
			Ar << Into.NumChannels;
		}

		int NumChannels;
		int NumFrames;
		FAmbisonicsSoundfieldBuffer Packet;
		TArray<uint8> Saved;
		bool bSame = false;
	};

	void Save(benchmark::State& State, FPacketCase& Case, bool bKernel)
	{
		TArray<uint8> Bytes;
		Bytes.Reserve(Case.Saved.Num());
		for (auto _ : State)
		{
			Bytes.Reset(); // keeps the storage
			FMemoryWriter Writer(Bytes);
			if (bKernel)
			{
				Case.Packet.Serialize(Writer);
			}
			else
			{
				Case.SavePlain(Writer);
			}
			benchmark::DoNotOptimize(Bytes.GetData());
			benchmark::ClobberMemory();
		}
	}

	void Load(benchmark::State& State, FPacketCase& Case, bool bKernel)
	{
		FAmbisonicsSoundfieldBuffer Into = Case.Packet; // storage of the size loaded
		for (auto _ : State)
		{
			FMemoryReader Reader(Case.Saved);
			if (bKernel)
			{
				Into.Serialize(Reader);
			}
			else
			{
				FPacketCase::LoadPlain(Reader, Into);
			}
			benchmark::DoNotOptimize(Into.AudioBuffer.GetData());
			benchmark::ClobberMemory();
		}
	}

	void RegisterPacketBenchmarks()
	{
		using Bench::EVariant;
		for (const bool bSave : {true, false})
		{
			for (int Order : {1, 3})
			{
				for (int NumFrames : Bench::BlockSizes)
				{
					const auto Case = std::make_shared<FPacketCase>(SoundFieldRendering::NumChannelsOfOrder(Order), NumFrames);
					const std::string Name = std::string("packet/") + (bSave ? "save" : "load") + "/order"
						+ std::to_string(Order) + "/block" + std::to_string(NumFrames);
					for (const bool bKernel : {true, false})
					{
						Bench::Register(Name, bKernel ? EVariant::Kernel : EVariant::Plain, NumFrames,
							[Case, bSave, bKernel](benchmark::State& State)
							{
								if (!Case->bSame)
								{
									State.SkipWithError("the transfers give different bytes");
									return;
								}
								bSave ? Save(State, *Case, bKernel) : Load(State, *Case, bKernel);
							});
					}
				}
			}
		}
	}

	const Bench::FRegistrar Registrar(&RegisterPacketBenchmarks);
}
