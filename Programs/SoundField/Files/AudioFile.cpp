/*
 * Reads audio through libsndfile as blocks of interleaved floats and writes such blocks to files,
 * with failures thrown as FProgramError. On the reading side the constructor works out how many
 * frames the file promises, ReadFrames keeps running counts, and CheckCompleteAndWarn compares
 * them, so it belongs after the last read. On the writing side the constructor settles container,
 * flags and speaker map before any sample, WriteFrames counts bytes against the 32-bit limit, and
 * Commit must come last to finish the file. One speaker table serves both directions: its index is
 * the channel id.
 */
#include "AudioFile.h"

#include "MessageQuoting.h"
#include "OutputContainers.h"
#include "ProgramError.h"
#include "WavFormatChunk.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace
{
	// The libsndfile speaker of each WAVEFORMATEXTENSIBLE channel id 0 to 17 (the mask's bits).
	constexpr int MaskSpeakers[] = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER,
		SF_CHANNEL_MAP_LFE, SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT, SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER,
		SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER, SF_CHANNEL_MAP_REAR_CENTER, SF_CHANNEL_MAP_SIDE_LEFT,
		SF_CHANNEL_MAP_SIDE_RIGHT, SF_CHANNEL_MAP_TOP_CENTER, SF_CHANNEL_MAP_TOP_FRONT_LEFT,
		SF_CHANNEL_MAP_TOP_FRONT_CENTER, SF_CHANNEL_MAP_TOP_FRONT_RIGHT, SF_CHANNEL_MAP_TOP_REAR_LEFT,
		SF_CHANNEL_MAP_TOP_REAR_CENTER, SF_CHANNEL_MAP_TOP_REAR_RIGHT};
	constexpr int32 NumMaskSpeakers = static_cast<int32>(sizeof(MaskSpeakers) / sizeof(MaskSpeakers[0]));

	// The channel id of a libsndfile speaker; other containers name the front speakers
	// differently from WAV, and a lone mono speaker counts as front left, as in the mono layout.
	int32 ChannelIdOfSpeaker(int Speaker)
	{
		switch (Speaker)
		{
		case SF_CHANNEL_MAP_MONO:
		case SF_CHANNEL_MAP_FRONT_LEFT:
			return 0;
		case SF_CHANNEL_MAP_FRONT_RIGHT:
			return 1;
		case SF_CHANNEL_MAP_FRONT_CENTER:
			return 2;
		default:
			// The table is in mask-bit order, so the index found is the id: SF_CHANNEL_MAP_LFE
			// sits at index 3 and gives 3.
			for (int32 Channel = 0; Channel < NumMaskSpeakers; ++Channel)
			{
				if (MaskSpeakers[Channel] == Speaker)
				{
					return Channel;
				}
			}
			return -1;
		}
	}

	// The most channels libsndfile reads or writes in a file.
	constexpr int32 MaxFileChannels = 1024;

	// Bytes of one stored sample of a libsndfile format.
	int64 BytesPerSample(int Format)
	{
		switch (Format & SF_FORMAT_SUBMASK)
		{
		case SF_FORMAT_PCM_S8:
		case SF_FORMAT_PCM_U8:
		case SF_FORMAT_ULAW:
		case SF_FORMAT_ALAW:
			return 1;
		case SF_FORMAT_PCM_16:
			return 2;
		case SF_FORMAT_PCM_24:
			return 3;
		case SF_FORMAT_DOUBLE:
			return 8;
		default:
			return 4;
		}
	}

	// The path "-" means standard input, so descriptor 0 is examined: a file redirected into the
	// program counts as regular, a pipe does not.
	bool IsRegularFile(const std::string& Path)
	{
		struct stat Status;
		return (Path == "-" ? fstat(0, &Status) : stat(Path.c_str(), &Status)) == 0 && S_ISREG(Status.st_mode);
	}

	// The frames a regular file's data chunk announces when the file ends before it:
	// libsndfile then reads what is there and logs "data : <announced> (should be <present>)".
	// −1 when nothing is missing.
	int64 AnnouncedFramesOfShortFile(SNDFILE* File, int64 BytesPerFrame)
	{
		std::string Log(1 << 14, '\0');
		sf_command(File, SFC_GET_LOG_INFO, Log.data(), static_cast<int>(Log.size()));
		// The leading newline ties the match to the start of a log line; "data" is the WAV chunk
		// and "SSND" the AIFF one.
		for (const char* Chunk : {"\ndata : ", "\nSSND : "})
		{
			const std::size_t At = Log.find(Chunk);
			if (At == std::string::npos)
			{
				continue;
			}
			long long Announced = 0;
			long long Present = 0;
			// Both numbers must parse, so a line without the "should be" part counts as nothing
			// missing. With 4 bytes a frame, "4000 (should be 1000)" returns 1000 announced frames
			// where 250 are present.
			if (std::sscanf(Log.c_str() + At + std::strlen(Chunk), "%lld (should be %lld)", &Announced, &Present) == 2
				&& Announced > Present && BytesPerFrame > 0)
			{
				return Announced / BytesPerFrame;
			}
		}
		return -1;
	}

	std::string DescribeOpenFailure(const std::string& Path)
	{
		std::error_code Error;
		const std::filesystem::file_status Status = std::filesystem::status(Path, Error);
		if (!std::filesystem::exists(Status))
		{
			return "cannot read " + QuoteName(Path) + ": no such file";
		}
		if (std::filesystem::is_directory(Status))
		{
			return "cannot read " + QuoteName(Path) + ": it is a folder";
		}
		// With no handle, sf_strerror tells of the last failed open, so this must run before
		// libsndfile opens anything else.
		if (std::strcmp(sf_strerror(nullptr), "Too many channels specified.") == 0)
		{
			return QuoteName(Path) + " has more channels than libsndfile reads (at most " + std::to_string(MaxFileChannels) + ")";
		}
		// Opening the file plainly separates one that is readable but not audio from one the
		// system refuses; in the second case errno holds fopen's reason.
		if (std::FILE* Probe = std::fopen(Path.c_str(), "rb"))
		{
			std::fclose(Probe);
			return QuoteName(Path) + " is not an audio file libsndfile can read";
		}
		return "cannot read " + QuoteName(Path) + ": " + std::strerror(errno);
	}
}

FAudioFileReader::FAudioFileReader(const std::string& InPath) : Path(InPath)
{
	File = sf_open(Path.c_str(), SFM_READ, &Info);
	if (File == nullptr)
	{
		throw FProgramError(DescribeOpenFailure(Path));
	}
	// Also serves the stream test below: at 8 bytes a frame, 0xFFFFFFFF bytes round down to
	// 536870911 frames, and adding one frame gives 4294967296 bytes, past the limit, so the length
	// counts as unknown.
	const int64 BytesPerFrame = BytesPerSample(Info.format) * Info.channels;
	NumAnnouncedFrames = Info.frames;
	if (IsRegularFile(Path))
	{
		const int64 Announced = AnnouncedFramesOfShortFile(File, BytesPerFrame);
		NumAnnouncedFrames = Announced > Info.frames ? Announced : Info.frames;
	}
	else
	{
		// A stream cannot be measured; one whose sizes are all ones (the streaming convention)
		// says nothing of its length.
		bLengthKnown = (Info.frames + 1) * BytesPerFrame <= 0xFFFFFFFFll;
	}
}

void FAudioFileReader::CheckCompleteAndWarn(bool bAllowShort) const
{
	if (NumNonFiniteSamples > 0)
	{
		std::fprintf(stderr,
			"soundfield: warning: %s holds %lld samples that are not finite numbers (NaN or infinite); they were "
			"passed through (NaN written as 0 in integer output)\n",
			QuoteName(Path).c_str(), static_cast<long long>(NumNonFiniteSamples));
	}
	// A stream of unknown length is exempt, since its announced count means nothing. Calling this
	// before the reads are done would report the unread frames as missing.
	if (bLengthKnown && NumFramesRead < NumAnnouncedFrames)
	{
		const std::string What = QuoteName(Path) + " ends after " + std::to_string(NumFramesRead) + " of the "
			+ std::to_string(NumAnnouncedFrames) + " frames its header announces";
		if (!bAllowShort)
		{
			throw FProgramError(What + " (cut short?); --allow-short-input accepts it");
		}
		std::fprintf(stderr, "soundfield: warning: %s; the output holds those %lld\n", What.c_str(),
			static_cast<long long>(NumFramesRead));
	}
}

FAudioFileReader::~FAudioFileReader()
{
	sf_close(File);
}

bool FAudioFileReader::IsBFormat() const
{
	return GetContainer() == SF_FORMAT_WAVEX
		&& sf_command(File, SFC_WAVEX_GET_AMBISONIC, nullptr, 0) == SF_AMBISONIC_B_FORMAT;
}

std::vector<int32> FAudioFileReader::GetChannelIds() const
{
	std::vector<int> Speakers(static_cast<std::size_t>(Info.channels), SF_CHANNEL_MAP_INVALID);
	// The size is passed in bytes and must match the channel count, or libsndfile refuses the
	// request.
	if (sf_command(File, SFC_GET_CHANNEL_MAP_INFO, Speakers.data(), static_cast<int>(Speakers.size() * sizeof(int)))
		== SF_FALSE)
	{
		return {};
	}
	std::vector<int32> ChannelIds;
	for (const int Speaker : Speakers)
	{
		const int32 Channel = ChannelIdOfSpeaker(Speaker);
		if (Channel < 0)
		{
			// One speaker without a mask id discards the whole list, so callers get an id for
			// every channel or none.
			return {};
		}
		ChannelIds.push_back(Channel);
	}
	return ChannelIds;
}

int32 FAudioFileReader::ReadFrames(AlignedFloatBuffer& Out, int32 MaxFrames)
{
	Out.Reset();
	Out.AddUninitialized(MaxFrames * Info.channels);
	const sf_count_t NumRead = sf_readf_float(File, Out.GetData(), MaxFrames);
	// A short count alone is just the end of the file; the error state tells a failed read from
	// it.
	if (sf_error(File) != SF_ERR_NO_ERROR)
	{
		throw FProgramError("cannot read " + QuoteName(Path) + ": " + sf_strerror(File));
	}
	// Cuts the buffer to what was read, so the count below never looks at uninitialised samples:
	// 300 stereo frames leave 600 floats.
	Out.SetNumZeroed(static_cast<int32>(NumRead) * Info.channels);
	for (const float Sample : Out)
	{
		// An infinity or a NaN: the exponent all ones.
		NumNonFiniteSamples += (std::bit_cast<uint32_t>(Sample) & 0x7f800000u) == 0x7f800000u ? 1 : 0;
	}
	NumFramesRead += NumRead;
	return static_cast<int32>(NumRead);
}

std::vector<int> MakeChannelMap(const TArray<FSpeakerPositionInfo>& Speakers)
{
	// A lone speaker is a mono file: the centre of the mask, whatever id the layout gives it.
	if (Speakers.Num() == 1)
	{
		return {SF_CHANNEL_MAP_CENTER};
	}
	std::vector<int> Map;
	int32 PreviousChannel = -1;
	for (const FSpeakerPositionInfo& Speaker : Speakers)
	{
		// Ids must rise strictly, because a mask stores only which speakers exist and their
		// channels follow bit order. Starting from −1 also rejects negative ids and duplicates: 0,
		// 1, 2 gives a map, 0, 2, 1 gives none.
		if (Speaker.Channel <= PreviousChannel || Speaker.Channel >= NumMaskSpeakers)
		{
			return {};
		}
		Map.push_back(MaskSpeakers[Speaker.Channel]);
		PreviousChannel = Speaker.Channel;
	}
	return Map;
}

int64 GetRiffLimit()
{
	const char* Lowered = std::getenv("SOUNDFIELD_RIFF_LIMIT");
	const long long Limit = Lowered != nullptr ? std::atoll(Lowered) : 0;
	// The variable can only lower the limit: unset, non-numeric, zero, negative or larger values
	// all give 4294967295.
	return Limit > 0 && Limit < 0xFFFFFFFFll ? Limit : 0xFFFFFFFFll;
}

FAudioFileWriter::FAudioFileWriter(const std::string& InPath, const FAudioOutputFormat& Format)
	: Output(InPath), NumChannels(Format.NumChannels), bInteger(Format.Bits != 32),
	  BytesPerFrame(static_cast<int64>(Format.NumChannels) * (Format.Bits / 8))
{
	if (Format.NumChannels > MaxFileChannels)
	{
		throw FProgramError("cannot write " + QuoteName(GetPath()) + ": " + std::to_string(Format.NumChannels)
			+ " channels, and libsndfile writes at most " + std::to_string(MaxFileChannels));
	}
	const std::vector<int> ChannelMap = Format.Speakers != nullptr ? MakeChannelMap(*Format.Speakers) : std::vector<int>{};
	const FOutputFileFormat FileFormat = ChooseOutputFileFormat(GetPath(), Format, !ChannelMap.empty());
	bSizesAre32Bit = FileFormat.bSizesAre32Bit;
	ContainerName = FileFormat.Name;
	SF_INFO Info{};
	Info.samplerate = Format.SampleRate;
	Info.channels = Format.NumChannels;
	Info.format = FileFormat.SndFileFormat;
	// SF_FALSE leaves the descriptor with Output, so sf_close does not close it.
	File = sf_open_fd(Output.GetFileDescriptor(), SFM_WRITE, &Info, SF_FALSE);
	if (File == nullptr)
	{
		throw FProgramError("cannot write " + QuoteName(GetPath()) + ": " + sf_strerror(nullptr));
	}
	// No PEAK chunk: it holds the time of writing, and the same run must give the same bytes.
	sf_command(File, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
	if (Format.bBFormat && sf_command(File, SFC_WAVEX_SET_AMBISONIC, nullptr, SF_AMBISONIC_B_FORMAT) != SF_AMBISONIC_B_FORMAT)
	{
		// The destructor does not run when a constructor throws, so the handle is closed here,
		// after its error text is copied.
		const std::string Reason = sf_strerror(File);
		sf_close(File);
		throw FProgramError("cannot write " + QuoteName(GetPath()) + " as B-format: " + Reason);
	}
	if (!ChannelMap.empty())
	{
		sf_command(File, SFC_SET_CHANNEL_MAP_INFO, const_cast<int*>(ChannelMap.data()),
			static_cast<int>(ChannelMap.size() * sizeof(int)));
	}
	// Without clipping, samples beyond full scale would wrap round in integer output; with it, 1.5
	// is written as the largest positive value.
	sf_command(File, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

FAudioFileWriter::~FAudioFileWriter()
{
	// Commit clears File, so this closes only a file that was never committed.
	if (File != nullptr)
	{
		sf_close(File);
	}
}

void FAudioFileWriter::WriteFrames(const AlignedFloatBuffer& Block)
{
	const sf_count_t NumFrames = Block.Num() / NumChannels;
	// Counted before writing, so a block that would pass the limit is refused whole.
	NumBytesWritten += NumFrames * BytesPerFrame;
	if (bSizesAre32Bit && NumBytesWritten + OutputHeaderBytes > GetRiffLimit())
	{
		throw FProgramError("cannot write " + QuoteName(GetPath()) + ": the output passes " + std::to_string(GetRiffLimit())
			+ " bytes, more than its input announced and more than " + ContainerName + "'s 32-bit sizes hold");
	}
	const AlignedFloatBuffer* Samples = &Block;
	if (bInteger && std::any_of(Block.begin(), Block.end(), [](float Sample) { return std::isnan(Sample); }))
	{
		// The caller's block is const, so NaNs are replaced in a copy, made only for integer
		// output that holds one. Infinities are left as they are.
		Cleaned = Block;
		for (float& Sample : Cleaned)
		{
			Sample = std::isnan(Sample) ? 0.0f : Sample;
		}
		Samples = &Cleaned;
	}
	if (sf_writef_float(File, Samples->GetData(), NumFrames) != NumFrames)
	{
		throw FProgramError("cannot write " + QuoteName(GetPath()) + ": " + sf_strerror(File));
	}
}

void FAudioFileWriter::Commit()
{
	const int CloseError = sf_close(File);
	// Cleared before the error check, so that the destructor cannot close the handle twice if this
	// throws.
	File = nullptr;
	if (CloseError != 0)
	{
		throw FProgramError("cannot write " + QuoteName(GetPath()) + ": " + sf_error_number(CloseError));
	}
	// Runs after sf_close, which finishes the header, and before Output.Commit, while the file is
	// still under its temporary path.
	AddFloatFormatExtensionSize(Output.GetTemporaryPath(), GetPath());
	Output.Commit();
}
