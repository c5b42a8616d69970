// SOFA files: the default KEMAR set as libmysofa reads it, resampled, and every bad file refused
// with one error and an empty set.
#include "HrtfSet.h"
#include "SofaHrtfConversion.h"

#include <mysofa.h>
#include <gtest/gtest.h>

#include <cmath>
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
		// Frequencies grow by 2 % a step, so a band gets points by its ratio, not its width in Hz.
		// Any octave, 300 to 600 or 8000 to 16000, gives 36 points, since 1.02^35 is about 1.9999.
		// Dividing by Count makes the result a mean power.
		double Energy = 0.0;
		int32 Count = 0;
		for (double Frequency = Low; Frequency <= High; Frequency *= 1.02, ++Count)
		{
			// The sum is evaluated at Frequency / SampleRate cycles per tap, so responses at
			// different rates can be compared at the same frequency in Hz.
			std::complex<double> Sum = 0.0;
			for (int32 Tap = 0; Tap < NumTaps; ++Tap)
			{
				Sum += static_cast<double>(Response[Tap]) * std::polar(1.0, -2.0 * std::numbers::pi * Frequency * Tap / SampleRate);
			}
			Energy += std::norm(Sum);
		}
		return 10.0 * std::log10(Energy / Count);
	}

	MYSOFA_HRTF* LoadRaw()
	{
		// The caller owns the result and releases it with mysofa_free. The helper returns a value,
		// so it can't use ASSERT macros; each caller has to stop on null itself.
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
		// Exact equality, with no tolerance: at the file's own rate the taps must not pass through
		// a resampler.
		EXPECT_TRUE(std::equal(Set.Taps.begin(), Set.Taps.end(), Raw->DataIR.values));
		// Spherical positions in degrees, as the file's own conversion gives them.
		mysofa_tospherical(Raw);
		for (int32 Direction = 0; Direction < Set.GetNumDirections(); Direction += 37)
		{
			// Positions are packed in threes, so direction 37 has its azimuth at index 111 and its
			// elevation at 112. They are degrees only after the conversion above, which rewrites
			// Raw in place.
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
		// The length follows the rate ratio, about 1.088: 512 taps, for example, would become
		// about 557.3. Two taps of slack cover rounding.
		EXPECT_NEAR(Resampled.NumTaps, Native.NumTaps * 48000.0 / 44100.0, 2.0);
		for (int32 Direction = 0; Direction < Native.GetNumDirections(); Direction += 101)
		{
			for (int32 Ear = 0; Ear < 2; ++Ear)
			{
				for (const auto& [Low, High] : {std::pair{300.0, 600.0}, std::pair{2000.0, 4000.0}, std::pair{8000.0, 16000.0}})
				{
					// The DFT sum grows with the number of taps per second. A resampler that kept
					// the sample amplitudes without scaling them would read 20 * log10(48000 /
					// 44100) = 0.74 dB too high and miss the 0.5 dB limit.
					EXPECT_NEAR(BandLevel(Resampled.GetImpulseResponse(Direction, Ear), Resampled.NumTaps, 48000.0, Low, High),
						BandLevel(Native.GetImpulseResponse(Direction, Ear), Native.NumTaps, 44100.0, Low, High), 0.5)
						<< Direction << " " << Ear << " " << Low;
				}
			}
		}
	}

	struct FBadFileCase
	{
		const char* What;
		// Gets the good file's bytes and returns the bad ones, leaving the good ones intact for
		// the next case.
		std::function<std::vector<char>(const std::vector<char>&)> MakeBytes;
	};

	std::vector<char> ReadDefaultFile()
	{
		// A file that can't be opened yields an empty vector, which the caller's size check turns
		// into a failure.
		std::ifstream File(DefaultSofaPath, std::ios::binary);
		return std::vector<char>(std::istreambuf_iterator<char>(File), {});
	}

	TEST(SofaLoading, BadFilesGetOneErrorAndAnEmptySet)
	{
		const std::vector<char> Good = ReadDefaultFile();
		// The cases cut at 4096 bytes and zero the first 512, so a shorter file would send their
		// iterators out of range.
		ASSERT_GT(Good.size(), 10000u);
		const FBadFileCase Cases[] = {
			{"an empty file", [](const std::vector<char>&) { return std::vector<char>(); }},
			{"the first 4 kB", [](const std::vector<char>& Bytes) { return std::vector<char>(Bytes.begin(), Bytes.begin() + 4096); }},
			{"the first half", [](const std::vector<char>& Bytes) { return std::vector<char>(Bytes.begin(), Bytes.begin() + Bytes.size() / 2); }},
			{"text", [](const std::vector<char>&) { const std::string Text = "not a SOFA file\n"; return std::vector<char>(Text.begin(), Text.end()); }},
			{"a zeroed header", [](std::vector<char> Bytes) { std::fill(Bytes.begin(), Bytes.begin() + 512, 0); return Bytes; }},
		};
		// The process id keeps test processes running at the same time from overwriting each
		// other's file.
		const std::filesystem::path Path = std::filesystem::temp_directory_path() / ("binaural-bad-" + std::to_string(::getpid()) + ".sofa");
		int32 Ran = 0;
		for (const FBadFileCase& Case : Cases)
		{
			const std::vector<char> Bytes = Case.MakeBytes(Good);
			// The stream is a temporary, so it is flushed and closed at the end of this statement,
			// before the loader opens the path. Each case truncates what the last one wrote.
			std::ofstream(Path, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
			FHrtfSet Set;
			// A nonzero start value, so that the zero expected below proves the loader cleared the
			// set and did not merely leave it alone.
			Set.NumTaps = 5;
			std::string Error;
			EXPECT_FALSE(LoadSofaHrtfSet(Path.string(), 48000, Set, Error)) << Case.What;
			EXPECT_NE(Error.find(Path.string()), std::string::npos) << Case.What << ": " << Error;
			EXPECT_EQ(Set.GetNumDirections(), 0) << Case.What;
			EXPECT_EQ(Set.NumTaps, 0) << Case.What;
			// The same bytes must also fail without a file in between.
			EXPECT_FALSE(LoadSofaHrtfSetFromMemory(Bytes.data(), Bytes.size(), 48000, Set, Error)) << Case.What;
			++Ran;
		}
		std::filesystem::remove(Path);
		EXPECT_EQ(Ran, 5);

		FHrtfSet Set;
		std::string Error;
		EXPECT_FALSE(LoadSofaHrtfSet("/nonexistent/hrtf.sofa", 48000, Set, Error));
		EXPECT_NE(Error.find("/nonexistent/hrtf.sofa"), std::string::npos) << Error;
		// The good bytes go into the same Set and Error that just took part in a failed load, so a
		// failure must not stop their reuse.
		EXPECT_TRUE(LoadSofaHrtfSetFromMemory(Good.data(), Good.size(), 48000, Set, Error)) << Error;
	}

	struct FBadContentCase
	{
		const char* What;
		// Edits the loaded structure in place, after libmysofa has parsed it.
		std::function<void(MYSOFA_HRTF&)> Spoil;
		const char* ErrorPart;
	};

	TEST(SofaLoading, BadContentGetsOneErrorAndAnEmptySet)
	{
		// Most cases change one count or value and leave the rest as loaded. With 3 position
		// elements there is room for a single position while M still claims them all. NaN needs
		// its own cases because it compares false with any bound. DataIR index 1000 is flat,
		// counted across all responses.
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
		};
		int32 Ran = 0;
		for (const FBadContentCase& Case : Cases)
		{
			// Loaded again for each case, since Spoil damages the structure.
			MYSOFA_HRTF* Hrtf = LoadRaw();
			ASSERT_NE(Hrtf, nullptr);
			Case.Spoil(*Hrtf);
			FHrtfSet Set;
			std::string Error;
			// MYSOFA_OK says that reading succeeded, so the refusal has to come from the checks on
			// the content.
			EXPECT_FALSE(ConvertSofaHrtf(Hrtf, MYSOFA_OK, "SOFA file x", 48000, Set, Error)) << Case.What;
			EXPECT_NE(Error.find(Case.ErrorPart), std::string::npos) << Case.What << ": " << Error;
			EXPECT_EQ(Error.find('\n'), std::string::npos) << Case.What;
			EXPECT_EQ(Set.GetNumDirections(), 0) << Case.What;
			++Ran;
		}
		EXPECT_EQ(Ran, 9);
	}

	TEST(SofaLoading, RatesThatCannotBeReachedAreRefused)
	{
		// Zero and negative values are no rates at all. From 44100, 1000 would shrink the
		// responses 44.1 times and 10'000'000 stretch them about 227 times.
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
