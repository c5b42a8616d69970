// SOFA files: the default KEMAR set as libmysofa reads it, resampled, and every bad file refused
// with one error and an empty set.
#include "HrtfSet.h"
#include "SofaHrtfConversion.h"

#include <mysofa.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <complex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <vector>

namespace
{
	// The level of one response in a frequency band by the DFT sum itself, in dB.
	double BandLevel(const float* Response, int32 NumTaps, double SampleRate, double Low, double High)
	{
		// The frequencies grow by 2 % a step, so the mean weighs octaves evenly: 300 to 600 Hz
		// gives 36 points. Low must be above 0, or the loop would not advance, and no higher than
		// High, or Count would stay 0.
		double Energy = 0.0;
		int32 Count = 0;
		for (double Frequency = Low; Frequency <= High; Frequency *= 1.02, ++Count)
		{
			std::complex<double> Sum = 0.0;
			for (int32 Tap = 0; Tap < NumTaps; ++Tap)
			{
				// The phase uses time in seconds, Tap / SampleRate, so responses at different
				// rates are measured at the same frequencies in Hz.
				Sum += static_cast<double>(Response[Tap]) * std::polar(1.0, -2.0 * std::numbers::pi * Frequency * Tap / SampleRate);
			}
			// std::norm is the squared magnitude, hence the factor 10 and not 20 in the decibels
			// below.
			Energy += std::norm(Sum);
		}
		return 10.0 * std::log10(Energy / Count);
	}

	// Set before main runs and passed to ConvertSofaHrtf as the size of the file that the arrays
	// came from.
	const std::size_t KemarFileBytes = std::filesystem::file_size(DefaultSofaPath);

	// The expectation records a failed load but does not stop the test, so callers check for null
	// themselves. The result is theirs to release or pass on.
	MYSOFA_HRTF* LoadRaw()
	{
		int Error = 0;
		MYSOFA_HRTF* Hrtf = mysofa_load(DefaultSofaPath, &Error);
		EXPECT_NE(Hrtf, nullptr) << Error;
		return Hrtf;
	}

	TEST(SofaLoading, TheDefaultSetAtItsOwnRateIsTheFileUnchanged)
	{
		FHrtfSet Set;
		std::string Error;
		ASSERT_TRUE(LoadSofaHrtfSet(DefaultSofaPath, 44100, Set, Error)) << Error;
		MYSOFA_HRTF* Raw = LoadRaw();
		ASSERT_NE(Raw, nullptr);
		EXPECT_EQ(Set.SampleRate, 44100);
		EXPECT_EQ(Set.GetNumDirections(), static_cast<int32>(Raw->M));
		EXPECT_GE(Set.GetNumDirections(), 100);
		EXPECT_EQ(Set.NumTaps, static_cast<int32>(Raw->N));
		// Exact equality holds only because the requested rate is the file's own. It also fixes
		// the order of Set.Taps as the file's: direction, then ear, then tap.
		EXPECT_TRUE(std::equal(Set.Taps.begin(), Set.Taps.end(), Raw->DataIR.values));
		// Spherical positions in degrees, as the file's own conversion gives them.
		mysofa_tospherical(Raw);
		for (int32 Direction = 0; Direction < Set.GetNumDirections(); Direction += 37)
		{
			// Each position is three values, of which the first two are compared. The conversion
			// above works in place, so it has to come before these reads.
			EXPECT_EQ(Set.Directions[Direction].Azimuth, Raw->SourcePosition.values[3 * Direction]);
			EXPECT_EQ(Set.Directions[Direction].Elevation, Raw->SourcePosition.values[3 * Direction + 1]);
		}
		mysofa_free(Raw);
	}

	TEST(SofaLoading, ResamplingKeepsTheSpectrum)
	{
		FHrtfSet Native;
		FHrtfSet Resampled;
		std::string Error;
		ASSERT_TRUE(LoadSofaHrtfSet(DefaultSofaPath, 44100, Native, Error)) << Error;
		ASSERT_TRUE(LoadSofaHrtfSet(DefaultSofaPath, 48000, Resampled, Error)) << Error;
		EXPECT_EQ(Resampled.SampleRate, 48000);
		// 512 taps at 44.1 kHz become about 557.3 at 48 kHz; the margin of 2 leaves room for
		// rounding the length.
		EXPECT_NEAR(Resampled.NumTaps, Native.NumTaps * 48000.0 / 44100.0, 2.0);
		for (int32 Direction = 0; Direction < Native.GetNumDirections(); Direction += 101)
		{
			for (int32 Ear = 0; Ear < 2; ++Ear)
			{
				// The top band ends at 16 kHz, below the 22.05 kHz that the native rate can carry.
				for (const auto& [Low, High] : {std::pair{300.0, 600.0}, std::pair{2000.0, 4000.0}, std::pair{8000.0, 16000.0}})
				{
					// BandLevel does not divide by the rate, so the resampler has to scale the
					// taps by 44100 / 48000 for the levels to agree. Without that scale they would
					// be about 0.74 dB apart, beyond the 0.5 dB allowed.
					EXPECT_NEAR(BandLevel(Resampled.GetImpulseResponse(Direction, Ear), Resampled.NumTaps, 48000.0, Low, High),
						BandLevel(Native.GetImpulseResponse(Direction, Ear), Native.NumTaps, 44100.0, Low, High), 0.5)
						<< Direction << " " << Ear << " " << Low;
				}
			}
		}
	}

	struct FBadFileCase
	{
		// Names the case in failure messages; MakeBytes derives the bad file from the bytes of the
		// good one.
		const char* What;
		std::function<std::vector<char>(const std::vector<char>&)> MakeBytes;
	};

	std::vector<char> ReadDefaultFile()
	{
		std::ifstream File(DefaultSofaPath, std::ios::binary);
		return std::vector<char>(std::istreambuf_iterator<char>(File), {});
	}

	TEST(SofaLoading, BadFilesGetOneErrorAndAnEmptySet)
	{
		const std::vector<char> Good = ReadDefaultFile();
		// The cases below cut or overwrite up to 4096 bytes at the front, so a short or unread
		// file must stop the test here.
		ASSERT_GT(Good.size(), 10000u);
		const FBadFileCase Cases[] = {
			{"an empty file", [](const std::vector<char>&) { return std::vector<char>(); }},
			{"the first 4 kB", [](const std::vector<char>& Bytes) { return std::vector<char>(Bytes.begin(), Bytes.begin() + 4096); }},
			{"the first half", [](const std::vector<char>& Bytes) { return std::vector<char>(Bytes.begin(), Bytes.begin() + Bytes.size() / 2); }},
			{"text", [](const std::vector<char>&) { const std::string Text = "not a SOFA file\n"; return std::vector<char>(Text.begin(), Text.end()); }},
			{"a zeroed header", [](std::vector<char> Bytes) { std::fill(Bytes.begin(), Bytes.begin() + 512, 0); return Bytes; }},
			// libmysofa refuses it and leaks what it had read (suppressed in scripts/lsan.supp).
			{"dimension C of 2", [](std::vector<char> Bytes) {
				// Only the last character, the digit 3, is replaced, so the file keeps its length
				// and its offsets still hold. If the text is not found, the case reports it and
				// returns the bytes unchanged.
				const std::string Dimension = "This is a netCDF dimension but not a netCDF variable.         3";
				const auto Found = std::search(Bytes.begin(), Bytes.end(), Dimension.begin(), Dimension.end());
				EXPECT_NE(Found, Bytes.end());
				if (Found != Bytes.end())
				{
					*(Found + static_cast<std::ptrdiff_t>(Dimension.size()) - 1) = '2';
				}
				return Bytes;
			}},
		};
		// The process id keeps test programs that run at the same time from writing to one file.
		const std::filesystem::path Path = std::filesystem::temp_directory_path() / ("binaural-bad-" + std::to_string(::getpid()) + ".sofa");
		int32 Ran = 0;
		for (const FBadFileCase& Case : Cases)
		{
			const std::vector<char> Bytes = Case.MakeBytes(Good);
			// The stream is a temporary, closed at the end of this statement, so the bytes are on
			// file before the loader opens it.
			std::ofstream(Path, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
			FHrtfSet Set;
			// A value left over from before: the check for 0 taps below passes only if a failed
			// load clears the set.
			Set.NumTaps = 5;
			std::string Error;
			EXPECT_FALSE(LoadSofaHrtfSet(Path.string(), 48000, Set, Error)) << Case.What;
			EXPECT_NE(Error.find(Path.string()), std::string::npos) << Case.What << ": " << Error;
			EXPECT_EQ(Set.GetNumDirections(), 0) << Case.What;
			EXPECT_EQ(Set.NumTaps, 0) << Case.What;
			// The same bytes must also be refused without a file, through the entry point that
			// reads from memory.
			EXPECT_FALSE(LoadSofaHrtfSetFromMemory(Bytes.data(), Bytes.size(), 48000, Set, Error)) << Case.What;
			++Ran;
		}
		std::filesystem::remove(Path);
		EXPECT_EQ(Ran, 6);

		FHrtfSet Set;
		std::string Error;
		EXPECT_FALSE(LoadSofaHrtfSet("/nonexistent/hrtf.sofa", 48000, Set, Error));
		EXPECT_NE(Error.find("/nonexistent/hrtf.sofa"), std::string::npos) << Error;
		// The unchanged bytes load, into a set that has just seen a failure, so the refusals above
		// come from the damage and not from the way the bytes were read.
		EXPECT_TRUE(LoadSofaHrtfSetFromMemory(Good.data(), Good.size(), 48000, Set, Error)) << Error;
	}

	struct FBadContentCase
	{
		const char* What;
		// Alters the loaded structure in place, after libmysofa has accepted the file, so the
		// refusal has to come from ConvertSofaHrtf.
		std::function<void(MYSOFA_HRTF&)> Spoil;
		const char* ErrorPart;
	};

	TEST(SofaLoading, BadContentGetsOneErrorAndAnEmptySet)
	{
		// The set has 710 directions × 2 ears × 512 taps = 727040 values. The case of 4411 taps
		// lowers M to 70, so its 70 × 2 × 4411 = 617540 values still lie within that array. The
		// delay of -0.25 would round to 0, so the sign has to be tested before any rounding.
		const FBadContentCase Cases[] = {
			{"one receiver", [](MYSOFA_HRTF& Hrtf) { Hrtf.R = 1; }, "1 receivers"},
			{"three receivers", [](MYSOFA_HRTF& Hrtf) { Hrtf.R = 3; }, "3 receivers"},
			{"no positions", [](MYSOFA_HRTF& Hrtf) { Hrtf.M = 0; }, "no source positions"},
			{"positions missing", [](MYSOFA_HRTF& Hrtf) { Hrtf.SourcePosition.elements = 3; }, "no source positions"},
			{"no taps", [](MYSOFA_HRTF& Hrtf) { Hrtf.N = 0; }, ""},
			{"rate 0", [](MYSOFA_HRTF& Hrtf) { Hrtf.DataSamplingRate.values[0] = 0.0f; }, "sample rate"},
			{"rate not a number", [](MYSOFA_HRTF& Hrtf) { Hrtf.DataSamplingRate.values[0] = std::nanf(""); }, "sample rate"},
			{"rate 1 MHz", [](MYSOFA_HRTF& Hrtf) { Hrtf.DataSamplingRate.values[0] = 1.0e6f; }, "sample rate"},
			{"a tap not a number", [](MYSOFA_HRTF& Hrtf) { Hrtf.DataIR.values[1000] = std::nanf(""); }, "not finite"},
			// What libmysofa gives for a compressed chunk it misreads: the count and the reason.
			{"taps that could not be read", [](MYSOFA_HRTF& Hrtf) { Hrtf.DataIR.values[7] = INFINITY; Hrtf.DataIR.values[700000] = std::nanf(""); },
				"has 2 of 727040 taps that are not finite numbers: its data could not be read whole"},
			{"two coordinates", [](MYSOFA_HRTF& Hrtf) { Hrtf.C = 2; }, "source positions of 2 coordinates, not 3"},
			{"responses of 0.1 s and a tap", [](MYSOFA_HRTF& Hrtf) { Hrtf.M = 70; Hrtf.N = 4411; },
				"responses of 4411 taps; at 44100 Hz a head-related response is at most 4410 taps (100 ms) long"},
			{"a delay not a number", [](MYSOFA_HRTF& Hrtf) { Hrtf.DataDelay.values[1] = std::nanf(""); }, "a delay of nan samples (direction 0, receiver 1)"},
			{"an infinite delay", [](MYSOFA_HRTF& Hrtf) { Hrtf.DataDelay.values[0] = INFINITY; }, "a delay of inf samples"},
			{"a delay of 1e30", [](MYSOFA_HRTF& Hrtf) { Hrtf.DataDelay.values[0] = 1.0e30f; }, "a delay of 1e+30 samples"},
			{"a delay of 2^32 + 5", [](MYSOFA_HRTF& Hrtf) { Hrtf.DataDelay.values[1] = 4294967301.0f; }, "a delay of 4.29497e+09 samples"},
			{"a delay of -3", [](MYSOFA_HRTF& Hrtf) { Hrtf.DataDelay.values[0] = -3.0f; }, "a delay of -3 samples"},
			{"a delay of -0.25", [](MYSOFA_HRTF& Hrtf) { Hrtf.DataDelay.values[0] = -0.25f; }, "a delay of -0.25 samples"},
			// 4410 taps in 100 ms at 44.1 kHz, 512 of them the response.
			{"a delay one past the bound", [](MYSOFA_HRTF& Hrtf) { Hrtf.DataDelay.values[1] = 3899.0f; },
				"delays must be finite, 0 or more and at most 3898 samples, so that delay and response fit in 100 ms"},
		};
		int32 Ran = 0;
		for (const FBadContentCase& Case : Cases)
		{
			// Loaded anew for each case, because Spoil changes the structure and the changes must
			// not add up.
			MYSOFA_HRTF* Hrtf = LoadRaw();
			ASSERT_NE(Hrtf, nullptr);
			Case.Spoil(*Hrtf);
			FHrtfSet Set;
			std::string Error;
			EXPECT_FALSE(ConvertSofaHrtf(Hrtf, MYSOFA_OK, "SOFA file x", 48000, KemarFileBytes, Set, Error)) << Case.What;
			EXPECT_NE(Error.find(Case.ErrorPart), std::string::npos) << Case.What << ": " << Error;
			// The message must be a single line, whatever the case.
			EXPECT_EQ(Error.find('\n'), std::string::npos) << Case.What;
			EXPECT_EQ(Set.GetNumDirections(), 0) << Case.What;
			++Ran;
		}
		EXPECT_EQ(Ran, 19);
	}

	TEST(SofaLoading, ADelayAtTheBoundIsApplied)
	{
		MYSOFA_HRTF* Hrtf = LoadRaw();
		ASSERT_NE(Hrtf, nullptr);
		// 3898 samples of delay and 512 taps make exactly the 4410 taps of 100 ms; the case of
		// 3899 above is the first one refused.
		Hrtf->DataDelay.values[0] = 3898.0f;
		Hrtf->DataDelay.values[1] = 10.0f;
		// Both ears of direction 0 are copied before the conversion, so the checks below do not
		// depend on what it does to Hrtf.
		const std::vector<float> Left(Hrtf->DataIR.values, Hrtf->DataIR.values + Hrtf->N);
		const std::vector<float> Right(Hrtf->DataIR.values + Hrtf->N, Hrtf->DataIR.values + 2 * Hrtf->N);
		FHrtfSet Set;
		std::string Error;
		// The target is the file's own rate, so no resampling blurs the taps and the shifted
		// responses can be compared exactly.
		ASSERT_TRUE(ConvertSofaHrtf(Hrtf, MYSOFA_OK, "SOFA file x", 44100, KemarFileBytes, Set, Error)) << Error;
		ASSERT_EQ(Set.NumTaps, 4410);
		EXPECT_TRUE(std::equal(Left.begin(), Left.end(), Set.GetImpulseResponse(0, 0) + 3898));
		EXPECT_TRUE(std::equal(Right.begin(), Right.end(), Set.GetImpulseResponse(0, 1) + 10));
		// The samples before a delayed response must be exact zeros, here the 10 ahead of the
		// right ear's.
		EXPECT_TRUE(std::all_of(Set.GetImpulseResponse(0, 1), Set.GetImpulseResponse(0, 1) + 10, [](float Tap) { return Tap == 0.0f; }));
	}

	// A file of NumDirections one-tap responses at Rate, each delayed by Delay samples: the
	// default set's header with its arrays replaced.
	MYSOFA_HRTF* MakeDelayedClicks(unsigned NumDirections, float Rate, float Delay)
	{
		MYSOFA_HRTF* Hrtf = LoadRaw();
		// Swaps an array for one of NumValues values and keeps its element count in step. It uses
		// malloc and free because the arrays belong to a C library.
		const auto Replace = [](MYSOFA_ARRAY& Array, std::size_t NumValues, const std::function<float(std::size_t)>& Value) {
			std::free(Array.values);
			Array.values = static_cast<float*>(std::malloc(NumValues * sizeof(float)));
			Array.elements = static_cast<unsigned>(NumValues);
			for (std::size_t Index = 0; Index < NumValues; ++Index)
			{
				Array.values[Index] = Value(Index);
			}
		};
		Replace(Hrtf->DataIR, 2 * std::size_t(NumDirections), [](std::size_t) { return 0.5f; });
		Replace(Hrtf->DataDelay, 2 * std::size_t(NumDirections), [Delay](std::size_t) { return Delay; });
		// Positions are azimuth, elevation and distance: the directions are spread evenly over the
		// circle at elevation 0 and distance 1.5. With 4000 directions, index 3 gives direction 1
		// at 0.09 degrees.
		Replace(Hrtf->SourcePosition, 3 * std::size_t(NumDirections), [NumDirections](std::size_t Index) {
			return Index % 3 == 0 ? 360.0f * static_cast<float>(Index / 3) / NumDirections : Index % 3 == 1 ? 0.0f : 1.5f;
		});
		Hrtf->DataSamplingRate.values[0] = Rate;
		// M and N must match the lengths set above: one tap and one delay for each direction and
		// ear, three coordinates for each direction.
		Hrtf->M = NumDirections;
		Hrtf->N = 1;
		return Hrtf;
	}

	// Peak memory on hostile files, in a child process whose address space may grow by 512 MiB
	// at most: each is refused before its arrays are allocated, and the default set resampled
	// to the highest rate still loads.
	TEST(SofaLoading, HostileFilesAreRefusedWithinBoundedMemory)
	{
		// The limit is set in a child because it would otherwise stay in force for the tests that
		// follow: a lowered hard limit cannot be raised again without privileges.
		const pid_t Child = fork();
		ASSERT_GE(Child, 0);
		if (Child == 0)
		{
			std::ifstream Status("/proc/self/statm");
			std::size_t Pages = 0;
			// The first number in statm is the size of the address space in pages. The limit is
			// this plus 512 MiB, so what the test program already holds does not count against the
			// cases.
			Status >> Pages;
			const rlim_t Limit = static_cast<rlim_t>(Pages) * sysconf(_SC_PAGESIZE) + (rlim_t(512) << 20);
			const rlimit Bound{Limit, Limit};
			setrlimit(RLIMIT_AS, &Bound);
			struct FHostileCase
			{
				MYSOFA_HRTF* Hrtf;
				int32 Rate;
				const char* ErrorPart;
			};
			// At 384 kHz, 100 ms is 38400 taps. The first case exceeds that and fails on its
			// delay; the second, at 38001 taps, passes it and has to fail on memory. The third has
			// 800 taps at 8 kHz, which become 38400: 4000 × 2 × 38400 × 4 bytes is 1172 MiB.
			const FHostileCase Cases[] = {
				// 4000 × 2 × 384001 floats twice: 24 GB.
				{MakeDelayedClicks(4000, 384000.0f, 384000.0f), 384000, "a delay of 384000 samples"},
				// Within 100 ms, still 4000 × 2 × 38001 floats: 1.2 GB.
				{MakeDelayedClicks(4000, 384000.0f, 38000.0f), 384000, "would take 1160 MiB for 4000 directions of 38001 taps at 384000 Hz"},
				// 25 MB at 8 kHz, 1.2 GB once resampled to 384 kHz.
				{MakeDelayedClicks(4000, 8000.0f, 799.0f), 384000, "would take 1172 MiB"},
			};
			int Failures = 0;
			for (const FHostileCase& Case : Cases)
			{
				FHrtfSet Set;
				std::string Error;
				// A case counts as failed if the conversion succeeds or if it is refused for
				// another reason than the expected one.
				if (ConvertSofaHrtf(Case.Hrtf, MYSOFA_OK, "SOFA file x", Case.Rate, 100000, Set, Error)
					|| Error.find(Case.ErrorPart) == std::string::npos)
				{
					std::fprintf(stderr, "%s\n", Error.c_str());
					++Failures;
				}
			}
			FHrtfSet Set;
			std::string Error;
			// About 4458 taps for each of 710 directions and 2 ears come to some 25 MB, so a high
			// rate alone must not lead to a refusal.
			if (!LoadSofaHrtfSet(DefaultSofaPath, 384000, Set, Error))
			{
				std::fprintf(stderr, "%s\n", Error.c_str());
				++Failures;
			}
			// _exit leaves without running the exit handlers or flushing the output buffers copied
			// from the parent. The exit status carries the number of failures, at most 4.
			_exit(Failures);
		}
		int Status = 0;
		ASSERT_EQ(waitpid(Child, &Status, 0), Child);
		// A child killed by a signal, as after a crash, has no exit status to read, so this is
		// checked first.
		ASSERT_TRUE(WIFEXITED(Status)) << Status;
		EXPECT_EQ(WEXITSTATUS(Status), 0);
	}

	TEST(SofaLoading, OnlyRegularFilesAreOpened)
	{
		const std::filesystem::path Folder = std::filesystem::temp_directory_path() / ("sofa-fifo-" + std::to_string(::getpid()));
		std::filesystem::create_directories(Folder);
		const std::filesystem::path Fifo = Folder / "hrtf.sofa";
		// Opening a FIFO for reading normally waits for a writer, and there is none here: a loader
		// that simply opened the path would hang the test instead of failing it.
		ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
		for (const std::filesystem::path& Path : {Fifo, Folder})
		{
			FHrtfSet Set;
			std::string Error;
			EXPECT_FALSE(LoadSofaHrtfSet(Path.string(), 48000, Set, Error));
			EXPECT_EQ(Error, "SOFA file " + Path.string() + " is not a regular file");
		}
		std::filesystem::remove_all(Folder);
	}

	TEST(SofaLoading, TheMemoryBudgetGrowsWithTheFile)
	{
		EXPECT_EQ(GetSofaMemoryBudget(0), std::size_t(64) << 20);
		// The budget is 64 MiB plus 32 bytes for each byte of the file, so 1000 bytes add 32000.
		EXPECT_EQ(GetSofaMemoryBudget(1000), (std::size_t(64) << 20) + 32000);
	}

	TEST(SofaLoading, RatesThatCannotBeReachedAreRefused)
	{
		// Zero, a negative rate, one far too low and one far too high must all end in the
		// resampling error, with the set left empty.
		for (const int32 Rate : {0, -48000, 1000, 10'000'000})
		{
			FHrtfSet Set;
			std::string Error;
			EXPECT_FALSE(LoadSofaHrtfSet(DefaultSofaPath, Rate, Set, Error)) << Rate;
			EXPECT_NE(Error.find("resampled"), std::string::npos) << Error;
			EXPECT_EQ(Set.GetNumDirections(), 0);
		}
	}
}
