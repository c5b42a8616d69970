// SOFA files through libmysofa: load, validate, convert positions to spherical, apply the
// per-receiver delays, resample with libmysofa's resampler, copy into an FHrtfSet.
#include "SofaHrtfConversion.h"

#include <mysofa.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
	struct FSofaDeleter
	{
		void operator()(MYSOFA_HRTF* Hrtf) const { mysofa_free(Hrtf); }
	};
	using FSofaPointer = std::unique_ptr<MYSOFA_HRTF, FSofaDeleter>;

	// Rates the resampler is asked to reach or start from.
	constexpr double LowestRate = 8000.0;
	constexpr double HighestRate = 384000.0;
	// Longer responses than this are not head-related: a room or a corrupt header.
	constexpr unsigned LongestResponseSeconds = 1;

	// Turns a libmysofa or system error code into the end of a sentence; Fail puts the source's
	// name in front of it.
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

	bool Fail(const std::string& What, const std::string& Reason, FHrtfSet& OutSet, std::string& OutError)
	{
		// Clears the set so that no caller goes on with data from an earlier load. Returning false
		// lets each check end in a single return statement.
		OutSet = FHrtfSet();
		OutError = What + " " + Reason;
		return false;
	}

	// The finite test rejects NaN and infinity from a damaged header before the rate is used in
	// arithmetic or casts.
	bool IsUsableRate(double Rate)
	{
		return std::isfinite(Rate) && Rate >= LowestRate && Rate <= HighestRate;
	}

	// The delay of direction M at receiver R in whole samples, from a delay array of shape
	// I×R or M×R (libmysofa's check admits no other).
	int32 GetDelaySamples(const MYSOFA_HRTF& Hrtf, unsigned Measurement, unsigned Receiver)
	{
		const MYSOFA_ARRAY& Delay = Hrtf.DataDelay;
		if (Delay.values == nullptr || Delay.elements == 0)
		{
			return 0;
		}
		// R elements mean one delay per ear shared by all directions. Otherwise the array runs
		// direction by direction: with R = 2, direction 3 at receiver 1 reads element 7.
		const unsigned Index = Delay.elements == Hrtf.R ? Receiver : Measurement * Hrtf.R + Receiver;
		return Index < Delay.elements ? static_cast<int32>(std::lround(Delay.values[Index])) : 0;
	}
}

// Validates first, then changes the parsed file in place: delays, resampling, gain, coordinates.
// The order matters, since the loops over the arrays rely on the element counts checked before
// them, and delays are counted in samples of the file's own rate.
bool ConvertSofaHrtf(MYSOFA_HRTF* InHrtf, int Error, const std::string& What, int32 SampleRate, FHrtfSet& OutSet,
	std::string& OutError)
{
	// Owned from the first statement on, so every early return below frees the file.
	FSofaPointer Hrtf(InHrtf);
	if (!Hrtf)
	{
		return Fail(What, DescribeError(Error), OutSet, OutError);
	}
	if (!IsUsableRate(SampleRate))
	{
		return Fail(What, "cannot be resampled to " + std::to_string(SampleRate) + " Hz", OutSet, OutError);
	}
	if (Hrtf->R != 2)
	{
		return Fail(What, "has " + std::to_string(Hrtf->R) + " receivers, a binaural set needs 2", OutSet, OutError);
	}
	// The product is widened to size_t so that large dimensions from the header cannot wrap around
	// and pass the comparison.
	if (Hrtf->M == 0 || Hrtf->SourcePosition.values == nullptr || Hrtf->SourcePosition.elements < static_cast<std::size_t>(Hrtf->M) * Hrtf->C)
	{
		return Fail(What, "has no source positions", OutSet, OutError);
	}
	const int Checked = mysofa_check(Hrtf.get());
	if (Checked != MYSOFA_OK)
	{
		return Fail(What, DescribeError(Checked), OutSet, OutError);
	}
	if (Hrtf->N == 0 || Hrtf->DataIR.values == nullptr || Hrtf->DataIR.elements < static_cast<std::size_t>(Hrtf->M) * Hrtf->R * Hrtf->N)
	{
		return Fail(What, "has no impulse responses", OutSet, OutError);
	}
	// Kept as a copy because the resampler rewrites the rate stored in the file's structure, while
	// the gain correction further down still needs the old one.
	const double FileRate = Hrtf->DataSamplingRate.elements > 0 ? Hrtf->DataSamplingRate.values[0] : 0.0;
	if (!IsUsableRate(FileRate))
	{
		return Fail(What, "has a sample rate of " + std::to_string(FileRate) + " Hz, which cannot be resampled", OutSet,
			OutError);
	}
	// At 48000 Hz up to 48000 taps pass. The rate has already been checked, so it fits the
	// conversion to unsigned.
	if (Hrtf->N > static_cast<unsigned>(FileRate) * LongestResponseSeconds)
	{
		return Fail(What, "has responses of " + std::to_string(Hrtf->N) + " taps, too long for head-related ones",
			OutSet, OutError);
	}
	int32 LongestDelay = 0;
	for (unsigned Measurement = 0; Measurement < Hrtf->M; ++Measurement)
	{
		for (unsigned Receiver = 0; Receiver < 2; ++Receiver)
		{
			const int32 Delay = GetDelaySamples(*Hrtf, Measurement, Receiver);
			// Limits a delay to one second. That bounds the padded length allocated below, and a
			// negative delay would place the copy ahead of its own slot.
			if (Delay < 0 || Delay > static_cast<int32>(FileRate))
			{
				return Fail(What, "has a delay that cannot be used", OutSet, OutError);
			}
			LongestDelay = std::max(LongestDelay, Delay);
		}
	}
	// A single NaN or infinity would spread through the resampler and later transforms into many
	// samples, so every tap is tested.
	for (std::size_t Index = 0; Index < static_cast<std::size_t>(Hrtf->M) * 2 * Hrtf->N; ++Index)
	{
		if (!std::isfinite(Hrtf->DataIR.values[Index]))
		{
			return Fail(What, "has impulse responses that are not finite", OutSet, OutError);
		}
	}

	// Delays are applied before resampling, in whole samples of the file's rate.
	FHrtfSet Set;
	// All responses get one common length that fits the longest delay. With 512 taps and a longest
	// delay of 40 this is 552; a response delayed by 12 then has 12 zeros before it and 28 after.
	const unsigned FileTaps = Hrtf->N + static_cast<unsigned>(LongestDelay);
	std::vector<float> Delayed(static_cast<std::size_t>(Hrtf->M) * 2 * FileTaps, 0.0f);
	for (unsigned Measurement = 0; Measurement < Hrtf->M; ++Measurement)
	{
		for (unsigned Receiver = 0; Receiver < 2; ++Receiver)
		{
			const float* Source = Hrtf->DataIR.values + (static_cast<std::size_t>(Measurement) * 2 + Receiver) * Hrtf->N;
			float* Target = Delayed.data() + (static_cast<std::size_t>(Measurement) * 2 + Receiver) * FileTaps
				+ GetDelaySamples(*Hrtf, Measurement, Receiver);
			std::copy(Source, Source + Hrtf->N, Target);
		}
	}
	if (LongestDelay > 0)
	{
		// libmysofa resamples its own arrays: hand it the delayed responses.
		free(Hrtf->DataIR.values);
		// Has to come from malloc, because mysofa_free and the resampler release this array with
		// free. If it fails, the pointer is null, which free accepts when Hrtf is destroyed.
		Hrtf->DataIR.values = static_cast<float*>(malloc(Delayed.size() * sizeof(float)));
		if (Hrtf->DataIR.values == nullptr)
		{
			return Fail(What, DescribeError(MYSOFA_NO_MEMORY), OutSet, OutError);
		}
		std::copy(Delayed.begin(), Delayed.end(), Hrtf->DataIR.values);
		// The element count and N must change along with the array, since the resampler and the
		// loops below take their sizes from them.
		Hrtf->DataIR.elements = static_cast<unsigned>(Delayed.size());
		Hrtf->N = FileTaps;
		// The delays are now part of the responses, so they are cleared to keep them from counting
		// twice. A longest delay above 0 implies that this array exists.
		std::fill(Hrtf->DataDelay.values, Hrtf->DataDelay.values + Hrtf->DataDelay.elements, 0.0f);
	}
	if (FileRate != SampleRate)
	{
		const int Resampled = mysofa_resample(Hrtf.get(), static_cast<float>(SampleRate));
		if (Resampled != MYSOFA_OK)
		{
			return Fail(What, "cannot be resampled to " + std::to_string(SampleRate) + " Hz", OutSet, OutError);
		}
	}

	// The resampler keeps the samples' amplitude; a filter keeps its gain with the taps scaled
	// by the ratio of the rates.
	if (FileRate != SampleRate)
	{
		// From 44100 to 48000 Hz the factor is 0.91875: more taps cover the same time, so each
		// must weigh less for their sum to stay the same. N is already the resampled length here.
		const float Scale = static_cast<float>(FileRate / SampleRate);
		for (std::size_t Index = 0; Index < static_cast<std::size_t>(Hrtf->M) * 2 * Hrtf->N; ++Index)
		{
			Hrtf->DataIR.values[Index] *= Scale;
		}
	}
	// Afterwards each position holds azimuth and elevation in degrees, then the radius, whichever
	// coordinate type the file used. The radius is not kept.
	mysofa_tospherical(Hrtf.get());
	Set.SampleRate = SampleRate;
	Set.NumTaps = static_cast<int32>(Hrtf->N);
	Set.Directions.resize(Hrtf->M);
	for (unsigned Measurement = 0; Measurement < Hrtf->M; ++Measurement)
	{
		const float* Position = Hrtf->SourcePosition.values + static_cast<std::size_t>(Measurement) * Hrtf->C;
		if (!std::isfinite(Position[0]) || !std::isfinite(Position[1]))
		{
			return Fail(What, "has source positions that are not finite", OutSet, OutError);
		}
		Set.Directions[Measurement] = FHrtfDirection{Position[0], Position[1]};
	}
	// The file's order of direction, receiver and tap is already that of FHrtfSet::Taps, so one
	// flat copy is enough.
	Set.Taps.assign(Hrtf->DataIR.values, Hrtf->DataIR.values + static_cast<std::size_t>(Hrtf->M) * 2 * Hrtf->N);
	// The caller's set is filled only here, after the last check that can fail, so it never holds
	// a half-converted one.
	OutSet = std::move(Set);
	OutError.clear();
	return true;
}

bool LoadSofaHrtfSet(const std::string& Path, int32 SampleRate, FHrtfSet& OutSet, std::string& OutError)
{
	int Error = MYSOFA_OK;
	MYSOFA_HRTF* Hrtf = mysofa_load(Path.c_str(), &Error);
	// A failed load arrives as a null pointer with its code in Error, which ConvertSofaHrtf turns
	// into the message.
	return ConvertSofaHrtf(Hrtf, Error, "SOFA file " + Path, SampleRate, OutSet, OutError);
}

bool LoadSofaHrtfSetFromMemory(const void* Data, std::size_t Size, int32 SampleRate, FHrtfSet& OutSet, std::string& OutError)
{
	// libmysofa's own reader of memory overruns its stack on truncated data; its file reader
	// does not. The bytes go through an anonymous file instead.
	int Error = MYSOFA_READ_ERROR;
	MYSOFA_HRTF* Hrtf = nullptr;
	// Null or empty data skips the file; Error then still holds its initial read error, which is
	// what gets reported. The same goes for a failed creation or an incomplete write.
	const int File = Data != nullptr && Size > 0 ? memfd_create("sofa", MFD_CLOEXEC) : -1;
	if (File >= 0)
	{
		std::size_t Written = 0;
		// write may take fewer bytes than it is offered, so each round continues behind what has
		// been written.
		while (Written < Size)
		{
			const ssize_t Count = write(File, static_cast<const char*>(Data) + Written, Size - Written);
			if (Count <= 0)
			{
				break;
			}
			Written += static_cast<std::size_t>(Count);
		}
		if (Written == Size)
		{
			// Opening the /proc path gives a new file description that starts at offset 0,
			// although the writes left File at its end. File must stay open until the load
			// returns, or the path would no longer lead to the data.
			Hrtf = mysofa_load(("/proc/self/fd/" + std::to_string(File)).c_str(), &Error);
		}
		close(File);
	}
	return ConvertSofaHrtf(Hrtf, Error, "SOFA data", SampleRate, OutSet, OutError);
}
