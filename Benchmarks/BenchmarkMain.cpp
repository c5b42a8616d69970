// The benchmarks' entry point. Runs the registered benchmarks (Google Benchmark's flags apply),
// prints the usual line per benchmark on stderr as it goes and ends with a summary table on
// stdout: per case the cost of one block for the kernel, the plain reference and the peer, the
// kernel's frames per second and streams per core at 48 kHz, and the ratios of the plain
// reference's and the peer's cost to the kernel's. With repetitions, each cost is the least
// CPU time per block over the repetitions: other load on the machine only ever adds time.
//
// The table's header tells the core: how it runs 512-bit operations (the module's calibration at
// load, VectorWidthCalibration.h) and its clock, by which the kernel's cost is also given in
// cycles per frame.
//
// --kernel_level=baseline|avx2|avx512|avx512-full runs the kernels at that level instead of the
// best one.
// --streams_per_machine runs only the streams-per-machine benchmarks (N decode streams on N
// threads) and prints their table instead: run it unpinned.
#include "BenchmarkSupport.h"
#include "CoreClock.h"
#include "StreamsPerMachineBenchmarks.h"
#include "Kernels/KernelLevel.h"
#include "Kernels/VectorWidthCalibration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace SoundFieldRendering;
using Bench::StreamRate;

namespace
{
	struct FCaseResult
	{
		std::map<std::string, double> NanosecondsPerBlock; // by variant
		double FramesPerBlock = 0.0;
		int64_t FirstRegistered = 0; // cases are listed in the order they were registered
	};

	class FTableReporter : public benchmark::ConsoleReporter
	{
	public:
		void ReportRuns(const std::vector<Run>& Runs) override
		{
			ConsoleReporter::ReportRuns(Runs);
			for (const Run& Each : Runs)
			{
				if (Each.error_occurred || Each.run_type != Run::RT_Iteration)
				{
					continue;
				}
				if (Each.run_name.function_name.starts_with(Bench::StreamsPerMachinePrefix))
				{
					RecordStreams(Each);
				}
				else
				{
					Record(Each);
				}
			}
		}

		// Per case and thread count: the machine's 48 kHz streams (the best repetition), beside
		// the thread count times one thread's streams.
		void PrintStreamsTable() const
		{
			std::printf("\nKernel level %s. N independent streams on N threads, unpinned; streams at 48 kHz "
						"on the whole machine (wall time).\n\n",
				GetKernelLevelName(GetKernelLevel()));
			std::printf("%-44s %7s %14s %14s %9s\n", "case", "threads", "streams", "N x 1 thread", "scaling");
			for (const auto& [Case, ByThreads] : Streams)
			{
				const auto One = ByThreads.find(1);
				for (const auto& [Threads, MachineStreams] : ByThreads)
				{
					const double Linear = One == ByThreads.end() ? NAN : One->second * Threads;
					std::printf("%-44s %7d %14.0f %14.0f %9s\n", Case.c_str(), Threads, MachineStreams, Linear,
						Ratio(MachineStreams, Linear).c_str());
				}
			}
		}

		void PrintTable(double Gigahertz) const
		{
			std::printf("\nKernel level %s (best on this CPU: %s). One block per call, one thread; "
						"frames/s, streams per core at 48 kHz and cycles per frame are the kernel's.\n",
				GetKernelLevelName(GetKernelLevel()), GetKernelLevelName(GetBestKernelLevel()));
			const FVectorWidthCalibration& Width = GetVectorWidthCalibration();
			if (Width.bMeasured)
			{
				std::printf("Core: 512-bit operations %s, at %.2f times the time of 256-bit ones (measured at load).\n",
					Width.bFullWidth ? "at full width" : "split in two halves", Width.WideToHalfRatio);
			}
			else
			{
				std::printf("Core: no AVX-512.\n");
			}
			std::printf("Core clock about %.2f GHz (a chain of dependent adds, the fastest of 20 rounds).\n\n",
				Gigahertz);
			std::printf("%-44s %11s %11s %11s %9s %8s %9s %8s %8s\n", "case", "kernel", "plain", "peer", "frames/s",
				"streams", "cyc/frame", "x plain", "x peer");
			std::vector<std::string> Order;
			for (const auto& [Case, Result] : Results)
			{
				Order.push_back(Case);
			}
			std::sort(Order.begin(), Order.end(), [this](const std::string& Left, const std::string& Right)
				{ return Results.at(Left).FirstRegistered < Results.at(Right).FirstRegistered; });
			for (const std::string& Case : Order)
			{
				const FCaseResult& Result = Results.at(Case);
				const auto Cost = [&Result](const char* Variant)
				{
					const auto Found = Result.NanosecondsPerBlock.find(Variant);
					return Found == Result.NanosecondsPerBlock.end() ? NAN : Found->second;
				};
				const double Kernel = Cost("kernel");
				const double FramesPerSecond = Result.FramesPerBlock / (Kernel * 1e-9);
				std::printf("%-44s %11s %11s %11s %8.1fM %8.0f %9.2f %8s %8s\n", Case.c_str(), Duration(Kernel).c_str(),
					Duration(Cost("plain")).c_str(), Duration(Cost("peer")).c_str(), FramesPerSecond / 1e6,
					FramesPerSecond / StreamRate, Kernel * Gigahertz / Result.FramesPerBlock,
					Ratio(Cost("plain"), Kernel).c_str(), Ratio(Cost("peer"), Kernel).c_str());
			}
		}

	private:
		void RecordStreams(const Run& Each)
		{
			const auto Found = Each.counters.find("streams");
			if (Found == Each.counters.end())
			{
				return;
			}
			const std::string Case = Each.run_name.function_name.substr(std::strlen(Bench::StreamsPerMachinePrefix));
			double& Best = Streams[Case][static_cast<int>(Each.threads)];
			Best = std::max(Best, Found->second.value);
		}

		void Record(const Run& Each)
		{
			const std::string& Name = Each.run_name.function_name;
			const size_t Slash = Name.rfind('/');
			const std::string Case = Name.substr(0, Slash);
			const std::string Variant = Name.substr(Slash + 1);
			const bool bNew = !Results.count(Case);
			FCaseResult& Result = Results[Case];
			if (bNew || Each.family_index < Result.FirstRegistered)
			{
				Result.FirstRegistered = Each.family_index;
			}
			const double Nanoseconds = Each.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(Each.time_unit);
			const auto Earlier = Result.NanosecondsPerBlock.find(Variant);
			if (Earlier == Result.NanosecondsPerBlock.end() || Nanoseconds < Earlier->second)
			{
				Result.NanosecondsPerBlock[Variant] = Nanoseconds;
			}
			// The frame counter is a rate over the same CPU time: back to frames per block.
			const auto Frames = Each.counters.find("frames/s");
			if (Frames != Each.counters.end())
			{
				Result.FramesPerBlock = Frames->second.value * Nanoseconds * 1e-9;
			}
		}

		static std::string Duration(double Nanoseconds)
		{
			char Text[32];
			if (std::isnan(Nanoseconds))
			{
				return "-";
			}
			if (Nanoseconds < 1e3)
			{
				std::snprintf(Text, sizeof(Text), "%.0f ns", Nanoseconds);
			}
			else if (Nanoseconds < 1e6)
			{
				std::snprintf(Text, sizeof(Text), "%.2f us", Nanoseconds / 1e3);
			}
			else
			{
				std::snprintf(Text, sizeof(Text), "%.2f ms", Nanoseconds / 1e6);
			}
			return Text;
		}

		static std::string Ratio(double Other, double Kernel)
		{
			char Text[32];
			if (std::isnan(Other) || std::isnan(Kernel) || Kernel <= 0.0)
			{
				return "-";
			}
			std::snprintf(Text, sizeof(Text), "%.1f", Other / Kernel);
			return Text;
		}

		std::map<std::string, FCaseResult> Results;
		std::map<std::string, std::map<int, double>> Streams; // by case, then thread count
	};

	// Takes --streams_per_machine out of the arguments; true if it was there.
	bool TakeStreamsPerMachineFlag(int& ArgumentCount, char** Arguments)
	{
		bool bFound = false;
		for (int Index = 1; Index < ArgumentCount; ++Index)
		{
			if (std::strcmp(Arguments[Index], "--streams_per_machine") == 0)
			{
				bFound = true;
				for (int Later = Index; Later + 1 < ArgumentCount; ++Later)
				{
					Arguments[Later] = Arguments[Later + 1];
				}
				--ArgumentCount;
				--Index;
			}
		}
		return bFound;
	}

	// Takes --kernel_level=<name> out of the arguments; false if the level is unknown or unavailable.
	bool ApplyKernelLevelFlag(int& ArgumentCount, char** Arguments)
	{
		constexpr const char* Flag = "--kernel_level=";
		for (int Index = 1; Index < ArgumentCount; ++Index)
		{
			if (std::strncmp(Arguments[Index], Flag, std::strlen(Flag)) != 0)
			{
				continue;
			}
			const char* Name = Arguments[Index] + std::strlen(Flag);
			bool bSet = false;
			for (EKernelLevel Level : AllKernelLevels)
			{
				if (std::strcmp(Name, GetKernelLevelName(Level)) == 0)
				{
					bSet = SetKernelLevelForTesting(Level);
				}
			}
			if (!bSet)
			{
				std::fprintf(stderr, "kernel level '%s' is unknown or not available on this CPU\n", Name);
				return false;
			}
			for (int Later = Index; Later + 1 < ArgumentCount; ++Later)
			{
				Arguments[Later] = Arguments[Later + 1];
			}
			--ArgumentCount;
			--Index;
		}
		return true;
	}
}

int main(int ArgumentCount, char** Arguments)
{
	if (!ApplyKernelLevelFlag(ArgumentCount, Arguments))
	{
		return 1;
	}
	const bool bStreamsPerMachine = TakeStreamsPerMachineFlag(ArgumentCount, Arguments);
	if (bStreamsPerMachine)
	{
		benchmark::ClearRegisteredBenchmarks();
		Bench::RegisterStreamsPerMachine();
	}
	benchmark::Initialize(&ArgumentCount, Arguments);
	if (benchmark::ReportUnrecognizedArguments(ArgumentCount, Arguments))
	{
		return 1;
	}
	FTableReporter Reporter;
	Reporter.SetOutputStream(&std::cerr);
	Reporter.SetErrorStream(&std::cerr);
	benchmark::RunSpecifiedBenchmarks(&Reporter);
	if (bStreamsPerMachine)
	{
		Reporter.PrintStreamsTable();
	}
	else
	{
		Reporter.PrintTable(Bench::EstimateCoreGigahertz());
	}
	benchmark::Shutdown();
	return 0;
}
