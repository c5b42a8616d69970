#include "OutputContainers.h"

#include "ProgramError.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace
{
	enum class EContainer
	{
		Wav,
		Rf64,
		W64,
		Aiff,
		Caf,
		Flac,
		Ogg
	};

	struct FExtension
	{
		const char* Extension;
		EContainer Container;
	};

	constexpr FExtension Extensions[] = {{".wav", EContainer::Wav}, {".wave", EContainer::Wav}, {".amb", EContainer::Wav},
		{".rf64", EContainer::Rf64}, {".w64", EContainer::W64}, {".aiff", EContainer::Aiff}, {".aif", EContainer::Aiff},
		{".caf", EContainer::Caf}, {".flac", EContainer::Flac}, {".ogg", EContainer::Ogg}};

	std::string ListExtensions()
	{
		std::string List;
		for (const FExtension& Known : Extensions)
		{
			List += (List.empty() ? "" : ", ") + std::string(Known.Extension);
		}
		return List;
	}

	EContainer ContainerOfName(const std::string& Path)
	{
		std::string Extension = Path == "-" ? "" : std::filesystem::path(Path).extension().string();
		std::transform(Extension.begin(), Extension.end(), Extension.begin(),
			[](unsigned char Letter) { return static_cast<char>(std::tolower(Letter)); });
		if (Extension.empty())
		{
			return EContainer::Wav;
		}
		for (const FExtension& Known : Extensions)
		{
			if (Extension == Known.Extension)
			{
				return Known.Container;
			}
		}
		throw FProgramError("cannot write '" + Path + "': the program writes no " + Extension + " files; name it " + ListExtensions());
	}

	int IntegerOrFloat(int32 Bits)
	{
		return Bits == 16 ? SF_FORMAT_PCM_16 : Bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
	}

	bool FitsRiffLimit(const FAudioOutputFormat& Format)
	{
		const int64 BytesPerFrame = static_cast<int64>(Format.NumChannels) * (Format.Bits / 8);
		return Format.NumFrames >= 0 && Format.NumFrames * BytesPerFrame + OutputHeaderBytes <= GetRiffLimit();
	}

	FOutputFileFormat Describe(EContainer Container, const FAudioOutputFormat& Format, bool bChannelMask)
	{
		switch (Container)
		{
		case EContainer::Wav:
			if (!FitsRiffLimit(Format))
			{
				return {SF_FORMAT_RF64 | IntegerOrFloat(Format.Bits), false, "RF64"};
			}
			return {(bChannelMask || Format.bBFormat ? SF_FORMAT_WAVEX : SF_FORMAT_WAV) | IntegerOrFloat(Format.Bits), true, "WAV"};
		case EContainer::Rf64:
			return {SF_FORMAT_RF64 | IntegerOrFloat(Format.Bits), false, "RF64"};
		case EContainer::W64:
			return {SF_FORMAT_W64 | IntegerOrFloat(Format.Bits), false, "W64"};
		case EContainer::Aiff:
			return {SF_FORMAT_AIFF | IntegerOrFloat(Format.Bits), true, "AIFF"};
		case EContainer::Caf:
			return {SF_FORMAT_CAF | IntegerOrFloat(Format.Bits), false, "CAF"};
		case EContainer::Flac:
			return {SF_FORMAT_FLAC | IntegerOrFloat(Format.Bits), false, "FLAC"};
		case EContainer::Ogg:
			return {SF_FORMAT_OGG | SF_FORMAT_VORBIS, false, "Ogg Vorbis"};
		}
		return {};
	}
}

FOutputFileFormat ChooseOutputFileFormat(const std::string& Path, const FAudioOutputFormat& Format, bool bChannelMask)
{
	const EContainer Container = ContainerOfName(Path);
	const FOutputFileFormat Chosen = Describe(Container, Format, bChannelMask);
	const std::string Cannot = "cannot write '" + Path + "' as " + Chosen.Name + ": ";
	if (Container == EContainer::Flac && Format.Bits == 32)
	{
		throw FProgramError(Cannot + "FLAC holds integer samples; give --bits 16 or 24, or name it .wav for float");
	}
	if (Container == EContainer::Ogg && Format.Bits != 32)
	{
		throw FProgramError(Cannot + "Vorbis is compressed with loss and stores no sample bits; leave --bits out");
	}
	if (Format.bBFormat && (Chosen.SndFileFormat & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAVEX)
	{
		throw FProgramError(Cannot + "only a WAV file carries the B-format flag that says it holds FuMa"
			+ (Container == EContainer::Wav ? ", and this output may pass a WAV file's 32-bit sizes" : "; name it .amb"));
	}
	if (Container == EContainer::Aiff && Format.NumFrames >= 0 && !FitsRiffLimit(Format))
	{
		throw FProgramError(Cannot + "the output may pass " + std::to_string(GetRiffLimit())
			+ " bytes, more than AIFF's 32-bit sizes hold; name it .caf, .w64 or .rf64");
	}
	SF_INFO Info{};
	Info.samplerate = Format.SampleRate;
	Info.channels = Format.NumChannels;
	Info.format = Chosen.SndFileFormat;
	if (sf_format_check(&Info) == SF_FALSE)
	{
		throw FProgramError(Cannot + "libsndfile cannot write " + std::to_string(Format.NumChannels) + " channels at "
			+ std::to_string(Format.SampleRate) + " Hz in it" + (Container == EContainer::Flac ? " (FLAC holds at most 8)" : "")
			+ "; name it .wav, .caf or .w64");
	}
	return Chosen;
}
