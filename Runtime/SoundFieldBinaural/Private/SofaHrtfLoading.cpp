// SOFA files through libmysofa: load, validate, convert positions to spherical, apply the
// per-receiver delays, resample with libmysofa's resampler, copy into an FHrtfSet.
#include "SofaHrtfConversion.h"

#include <mysofa.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace
{
	// Lets every early return below release the parsed file, including a response array that
	// ConvertChecked has swapped in.
	struct FSofaDeleter
	{
		void operator()(MYSOFA_HRTF* Hrtf) const { mysofa_free(Hrtf); }
	};
	using FSofaPointer = std::unique_ptr<MYSOFA_HRTF, FSofaDeleter>;

	// Rates the resampler is asked to reach or start from.
	constexpr double LowestRate = 8000.0;
	constexpr double HighestRate = 384000.0;

	// Each text is a predicate, because Fail puts it directly after the name of the source.
	std::string DescribeError(int Error)
	{
		// Below its own codes libmysofa hands on the system's error number.
		if (Error > 0 && Error < MYSOFA_INVALID_FORMAT)
		{
			return std::string("cannot be opened: ") + std::strerror(Error);
		}
		switch (Error)
		{
		case MYSOFA_READ_ERROR: return "cannot be read (missing, truncated or not a SOFA file)";
		case MYSOFA_INVALID_FORMAT: return "is not a valid SOFA/HDF5 file";
		case MYSOFA_UNSUPPORTED_FORMAT: return "uses an HDF5 feature that cannot be read";
		case MYSOFA_NO_MEMORY: return "is too large to load";
		case MYSOFA_INVALID_ATTRIBUTES: return "lacks the attributes of the SimpleFreeFieldHRIR convention";
		case MYSOFA_INVALID_DIMENSIONS: return "has dimensions that do not match its data";
		case MYSOFA_INVALID_DIMENSION_LIST: return "has an invalid dimension list";
		case MYSOFA_INVALID_COORDINATE_TYPE: return "has an unknown coordinate type";
		case MYSOFA_ONLY_EMITTER_WITH_ECI_SUPPORTED: return "has emitters of an unsupported kind";
		case MYSOFA_ONLY_DELAYS_WITH_IR_OR_MR_SUPPORTED: return "has delays of an unsupported shape";
		case MYSOFA_ONLY_THE_SAME_SAMPLING_RATE_SUPPORTED: return "has more than one sample rate";
		case MYSOFA_RECEIVERS_WITH_RCI_SUPPORTED:
		case MYSOFA_RECEIVERS_WITH_CARTESIAN_SUPPORTED:
		case MYSOFA_INVALID_RECEIVER_POSITIONS: return "has receiver positions that cannot be used";
		case MYSOFA_ONLY_SOURCES_WITH_MC_SUPPORTED: return "has source positions of an unsupported kind";
		default: return "cannot be loaded";
		}
	}

	// Empties OutSet so that a failed load never leaves an earlier set behind, and returns false
	// so that callers can return the call itself.
	bool Fail(const std::string& What, const std::string& Reason, FHrtfSet& OutSet, std::string& OutError)
	{
		OutSet = FHrtfSet();
		OutError = What + " " + Reason;
		return false;
	}

	std::string FormatNumber(double Value)
	{
		char Text[32];
		std::snprintf(Text, sizeof(Text), "%.6g", Value);
		return Text;
	}

	// Applied to the requested rate and to the file's. Both ends of the range are allowed; NaN and
	// infinity are not.
	bool IsUsableRate(double Rate)
	{
		return std::isfinite(Rate) && Rate >= LowestRate && Rate <= HighestRate;
	}

	// The delay of direction M at receiver R in samples as the file stores it, from a delay
	// array of shape I×R or M×R (libmysofa's check admits no other).
	float GetStoredDelay(const MYSOFA_HRTF& Hrtf, unsigned Measurement, unsigned Receiver)
	{
		const MYSOFA_ARRAY& Delay = Hrtf.DataDelay;
		if (Delay.values == nullptr || Delay.elements == 0)
		{
			return 0.0f;
		}
		// An array of R elements holds one delay per receiver for all directions. With R = 2,
		// direction 5 at receiver 1 reads index 1 there, but index 5 × 2 + 1 = 11 in an M×R array.
		const std::size_t Index = Delay.elements == Hrtf.R ? Receiver : static_cast<std::size_t>(Measurement) * Hrtf.R + Receiver;
		return Index < Delay.elements ? Delay.values[Index] : 0.0f;
	}

	// Delays that passed the check, in whole samples.
	unsigned GetDelaySamples(const MYSOFA_HRTF& Hrtf, unsigned Measurement, unsigned Receiver)
	{
		// Rounds to nearest, halves away from zero: 2.5 becomes 3. Needs the range check first, as
		// a negative value would wrap in the unsigned cast.
		return static_cast<unsigned>(std::lround(GetStoredDelay(Hrtf, Measurement, Receiver)));
	}

	std::string DescribeSize(double Bytes)
	{
		// Rounds up, so that 1.2 MiB reads as 2 and a small size never as 0.
		return FormatNumber(std::ceil(Bytes / (1 << 20))) + " MiB";
	}

	// Owns Hrtf, so every return frees it. The order matters: shapes and array lengths are checked
	// before the arrays are indexed, delays before they are rounded, and the memory budget before
	// anything large is allocated. Only then are delays applied, responses resampled and positions
	// converted, each step changing Hrtf in place, and OutSet is assigned last.
	bool ConvertChecked(FSofaPointer Hrtf, const std::string& What, int32 SampleRate, std::size_t FileBytes,
		FHrtfSet& OutSet, std::string& OutError)
	{
		if (!IsUsableRate(SampleRate))
		{
			return Fail(What, "cannot be resampled to " + std::to_string(SampleRate) + " Hz", OutSet, OutError);
		}
		if (Hrtf->R != 2)
		{
			return Fail(What, "has " + std::to_string(Hrtf->R) + " receivers, a binaural set needs 2", OutSet, OutError);
		}
		if (Hrtf->C != 3)
		{
			return Fail(What, "has source positions of " + std::to_string(Hrtf->C) + " coordinates, not 3", OutSet, OutError);
		}
		// The final loop reads C values for each of M directions, so the array must hold them all.
		// The cast keeps the product from wrapping in 32 bits.
		if (Hrtf->M == 0 || Hrtf->SourcePosition.values == nullptr || Hrtf->SourcePosition.elements < static_cast<std::size_t>(Hrtf->M) * Hrtf->C)
		{
			return Fail(What, "has no source positions", OutSet, OutError);
		}
		const int Checked = mysofa_check(Hrtf.get());
		if (Checked != MYSOFA_OK)
		{
			return Fail(What, DescribeError(Checked), OutSet, OutError);
		}
		// Responses lie by direction, then receiver, then tap; the receiver count is 2 by the
		// check above.
		const std::size_t NumFileTaps = static_cast<std::size_t>(Hrtf->M) * 2 * Hrtf->N;
		if (Hrtf->N == 0 || Hrtf->DataIR.values == nullptr || Hrtf->DataIR.elements < NumFileTaps)
		{
			return Fail(What, "has no impulse responses", OutSet, OutError);
		}
		// A missing rate becomes 0, which the range check rejects.
		const double FileRate = Hrtf->DataSamplingRate.elements > 0 ? Hrtf->DataSamplingRate.values[0] : 0.0;
		if (!IsUsableRate(FileRate))
		{
			return Fail(What, "has a sample rate of " + FormatNumber(FileRate) + " Hz, which cannot be resampled", OutSet,
				OutError);
		}
		const double LongestTaps = std::floor(FileRate * MaxHrtfResponseSeconds);
		if (Hrtf->N > LongestTaps)
		{
			return Fail(What, "has responses of " + std::to_string(Hrtf->N) + " taps; at " + FormatNumber(FileRate)
				+ " Hz a head-related response is at most " + FormatNumber(LongestTaps) + " taps ("
				+ FormatNumber(MaxHrtfResponseSeconds * 1000.0) + " ms) long", OutSet, OutError);
		}
		// What the response leaves of the limit: were the limit 1000 taps, a response of 800 could
		// be delayed by up to 200.
		const double LongestDelay = LongestTaps - Hrtf->N;
		unsigned Delay = 0;
		for (unsigned Measurement = 0; Measurement < Hrtf->M; ++Measurement)
		{
			for (unsigned Receiver = 0; Receiver < 2; ++Receiver)
			{
				const float Stored = GetStoredDelay(*Hrtf, Measurement, Receiver);
				// The negated form also catches NaN, which fails both comparisons.
				if (!(Stored >= 0.0f && Stored <= LongestDelay))
				{
					return Fail(What, "has a delay of " + FormatNumber(Stored) + " samples (direction " + std::to_string(Measurement)
						+ ", receiver " + std::to_string(Receiver) + "); delays must be finite, 0 or more and at most "
						+ FormatNumber(LongestDelay) + " samples, so that delay and response fit in "
						+ FormatNumber(MaxHrtfResponseSeconds * 1000.0) + " ms", OutSet, OutError);
				}
				// LongestDelay is a whole number, so rounding cannot carry a delay past it, and
				// the response plus the largest delay stays within LongestTaps.
				Delay = std::max(Delay, GetDelaySamples(*Hrtf, Measurement, Receiver));
			}
		}

		// Every array the conversion builds, the delayed responses and the resampled ones, is
		// held against the budget before it is allocated.
		const unsigned FileTaps = Hrtf->N + Delay;
		const double Ratio = SampleRate / FileRate;
		// Computed in double so that huge dimensions cannot wrap. Downsampling counts as ratio 1,
		// because the array at the file's rate still has to be held. For 1000 directions of 512
		// taps from 44100 to 48000 Hz this is 1000 × 2 × 512 × 1.088 × 4, about 4.46 million
		// bytes.
		const double LargestBytes = static_cast<double>(Hrtf->M) * 2 * FileTaps * std::max(1.0, Ratio) * sizeof(float);
		const double BudgetBytes = static_cast<double>(GetSofaMemoryBudget(FileBytes));
		if (LargestBytes > BudgetBytes)
		{
			return Fail(What, "would take " + DescribeSize(LargestBytes) + " for " + std::to_string(Hrtf->M) + " directions of "
				+ std::to_string(FileTaps) + " taps at " + std::to_string(SampleRate) + " Hz; a file of "
				+ std::to_string(FileBytes) + " bytes may take at most " + DescribeSize(BudgetBytes), OutSet, OutError);
		}
		// Runs before resampling, whose filter would spread one bad tap over its neighbours, and
		// counts them all so that the message can tell a few from many.
		const std::size_t NumNonFinite = static_cast<std::size_t>(
			std::count_if(Hrtf->DataIR.values, Hrtf->DataIR.values + NumFileTaps, [](float Tap) { return !std::isfinite(Tap); }));
		if (NumNonFinite > 0)
		{
			return Fail(What, "has " + std::to_string(NumNonFinite) + " of " + std::to_string(NumFileTaps)
				+ " taps that are not finite numbers: its data could not be read whole, or it holds no numbers there",
				OutSet, OutError);
		}

		// Delays are applied before resampling, in whole samples of the file's rate.
		if (Delay > 0)
		{
			// libmysofa resamples its own arrays (and frees them with free()): hand it the delayed
			// responses.
			const std::size_t NumDelayed = static_cast<std::size_t>(Hrtf->M) * 2 * FileTaps;
			// The zeros of calloc are the silence before and after each shifted response.
			float* Delayed = static_cast<float*>(std::calloc(NumDelayed, sizeof(float)));
			if (Delayed == nullptr)
			{
				return Fail(What, DescribeError(MYSOFA_NO_MEMORY), OutSet, OutError);
			}
			for (unsigned Measurement = 0; Measurement < Hrtf->M; ++Measurement)
			{
				for (unsigned Receiver = 0; Receiver < 2; ++Receiver)
				{
					const std::size_t Response = static_cast<std::size_t>(Measurement) * 2 + Receiver;
					const float* Source = Hrtf->DataIR.values + Response * Hrtf->N;
					// Source and destination strides differ, N against FileTaps. With N = 4 and
					// delays 0 and 2, FileTaps is 6: the first receiver gets its four taps then
					// two zeros, the second two zeros then its four taps.
					std::copy(Source, Source + Hrtf->N, Delayed + Response * FileTaps + GetDelaySamples(*Hrtf, Measurement, Receiver));
				}
			}
			// Freed only now that every response is copied. Pointer, element count and N change
			// together, because the resampler and the loops below rely on them agreeing.
			std::free(Hrtf->DataIR.values);
			Hrtf->DataIR.values = Delayed;
			Hrtf->DataIR.elements = static_cast<unsigned>(NumDelayed);
			Hrtf->N = FileTaps;
			// The delays are now part of the taps; left in place, they would describe the same
			// shift twice.
			std::fill(Hrtf->DataDelay.values, Hrtf->DataDelay.values + Hrtf->DataDelay.elements, 0.0f);
		}
		// At equal rates the taps pass through unchanged, neither filtered nor scaled.
		if (FileRate != SampleRate)
		{
			const int Resampled = mysofa_resample(Hrtf.get(), static_cast<float>(SampleRate));
			if (Resampled != MYSOFA_OK)
			{
				return Fail(What, "cannot be resampled to " + std::to_string(SampleRate) + " Hz", OutSet, OutError);
			}
			// The resampler keeps the samples' amplitude; a filter keeps its gain with the taps
			// scaled by the ratio of the rates.
			const float Scale = static_cast<float>(FileRate / SampleRate);
			// From 44100 to 48000 Hz the factor is 0.91875: there are more taps, each smaller, so
			// their sum stays about the same. N is read afresh, as resampling changes it.
			for (std::size_t Index = 0; Index < static_cast<std::size_t>(Hrtf->M) * 2 * Hrtf->N; ++Index)
			{
				Hrtf->DataIR.values[Index] *= Scale;
			}
		}
		// Must come before the positions are read: from here on the first two coordinates are
		// azimuth and elevation in degrees, whichever form the file used.
		mysofa_tospherical(Hrtf.get());
		FHrtfSet Set;
		Set.SampleRate = SampleRate;
		Set.NumTaps = static_cast<int32>(Hrtf->N);
		Set.Directions.resize(Hrtf->M);
		for (unsigned Measurement = 0; Measurement < Hrtf->M; ++Measurement)
		{
			const float* Position = Hrtf->SourcePosition.values + static_cast<std::size_t>(Measurement) * Hrtf->C;
			// The third coordinate, the distance, is neither checked nor copied.
			if (!std::isfinite(Position[0]) || !std::isfinite(Position[1]))
			{
				return Fail(What, "has source positions that are not finite", OutSet, OutError);
			}
			Set.Directions[Measurement] = FCounterClockwiseDegrees{Position[0], Position[1]};
		}
		Set.Taps.assign(Hrtf->DataIR.values, Hrtf->DataIR.values + static_cast<std::size_t>(Hrtf->M) * 2 * Hrtf->N);
		// Built in a local and moved out only when complete, so that OutSet is never half filled.
		OutSet = std::move(Set);
		OutError.clear();
		return true;
	}
}

std::size_t GetSofaMemoryBudget(std::size_t FileBytes)
{
	constexpr std::size_t FileMultiple = 32;
	constexpr std::size_t FloorBytes = std::size_t(64) << 20;
	// A file of 10 MiB may take 64 + 32 × 10 = 384 MiB. Capping the size at 2^40 bytes keeps the
	// product at 2^45 or below, so it cannot overflow 64 bits.
	return FloorBytes + FileMultiple * std::min(FileBytes, std::size_t(1) << 40);
}

bool ConvertSofaHrtf(MYSOFA_HRTF* InHrtf, int Error, const std::string& What, int32 SampleRate, std::size_t FileBytes,
	FHrtfSet& OutSet, std::string& OutError)
{
	// Ownership is taken before anything can fail, so the file is also freed when an allocation
	// throws.
	FSofaPointer Hrtf(InHrtf);
	if (!Hrtf)
	{
		return Fail(What, DescribeError(Error), OutSet, OutError);
	}
	try
	{
		return ConvertChecked(std::move(Hrtf), What, SampleRate, FileBytes, OutSet, OutError);
	}
	catch (const std::bad_alloc&)
	{
		return Fail(What, "needs more memory than there is to load", OutSet, OutError);
	}
}

bool LoadSofaHrtfSet(const std::string& Path, int32 SampleRate, FHrtfSet& OutSet, std::string& OutError)
{
	const std::string What = "SOFA file " + Path;
	// A FIFO or a device would block or never end: only a regular file is opened.
	struct stat Status;
	if (stat(Path.c_str(), &Status) != 0)
	{
		// The null pointer leads straight to the error path, where DescribeError turns errno into
		// the system's own text.
		return ConvertSofaHrtf(nullptr, errno, What, SampleRate, 0, OutSet, OutError);
	}
	if (!S_ISREG(Status.st_mode))
	{
		return Fail(What, "is not a regular file", OutSet, OutError);
	}
	int Error = MYSOFA_OK;
	MYSOFA_HRTF* Hrtf = mysofa_load(Path.c_str(), &Error);
	return ConvertSofaHrtf(Hrtf, Error, What, SampleRate, static_cast<std::size_t>(Status.st_size), OutSet, OutError);
}

// Null or empty data, a failed memfd_create and an incomplete write all skip the load and report
// the initial MYSOFA_READ_ERROR.
bool LoadSofaHrtfSetFromMemory(const void* Data, std::size_t Size, int32 SampleRate, FHrtfSet& OutSet, std::string& OutError)
{
	// libmysofa's own reader of memory overruns its stack on truncated data; its file reader
	// does not. The bytes go through an anonymous file instead.
	int Error = MYSOFA_READ_ERROR;
	MYSOFA_HRTF* Hrtf = nullptr;
	const int File = Data != nullptr && Size > 0 ? memfd_create("sofa", MFD_CLOEXEC) : -1;
	if (File >= 0)
	{
		std::size_t Written = 0;
		while (Written < Size)
		{
			// A write may take only part of the data, so the loop goes on from what was written;
			// an error or a count of 0 ends it and leaves Written short.
			const ssize_t Count = write(File, static_cast<const char*>(Data) + Written, Size - Written);
			if (Count <= 0)
			{
				break;
			}
			Written += static_cast<std::size_t>(Count);
		}
		if (Written == Size)
		{
			// Opening the /proc path gives a new file position at 0, whereas File itself stands at
			// the end after the writes. File must stay open until the load returns, since the path
			// exists only through it.
			Hrtf = mysofa_load(("/proc/self/fd/" + std::to_string(File)).c_str(), &Error);
		}
		close(File);
	}
	return ConvertSofaHrtf(Hrtf, Error, "SOFA data", SampleRate, Size, OutSet, OutError);
}
