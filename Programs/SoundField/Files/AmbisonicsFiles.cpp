#include "AmbisonicsFiles.h"

#include "AmbisonicsFormat.h"
#include "MessageQuoting.h"
#include "ProgramError.h"
#include "SpeakerLayouts.h"

#include <ambix/ambix.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
	constexpr int32 NumExtraPair = 2;

	std::string Quoted(const std::string& Path)
	{
		return QuoteName(Path);
	}

	using SoundFieldRendering::NumChannelsOfOrder;

	// The order whose full set has exactly NumChannels channels, or −1.
	int32 OrderOfFullSet(int32 NumChannels)
	{
		return SoundFieldRendering::OrderOfChannelCount(NumChannels);
	}

	// Ambisonics inputs are of order 1 or more: an order-0 file is plain mono.
	constexpr int32 MinOrder = 1;

	// The order whose full set, alone or followed by the extra pair, has NumChannels channels.
	struct FChannelCountFit
	{
		int32 Order = -1;
		int32 NumExtraChannels = 0;
	};

	FChannelCountFit FitChannelCount(int32 NumChannels, EAmbisonicConvention Convention)
	{
		for (const int32 NumExtra : {0, NumExtraPair})
		{
			// FuMa files know no extra pair: their other channel counts are mixed orders.
			if (NumExtra > 0 && Convention == EAmbisonicConvention::FuMa)
			{
				break;
			}
			for (int32 Order = MinOrder; Order <= GetMaxOrder(Convention); ++Order)
			{
				if (NumChannelsOfOrder(Order) + NumExtra == NumChannels)
				{
					return FChannelCountFit{Order, NumExtra};
				}
			}
		}
		return {};
	}

	std::string DescribeChannelCounts(EAmbisonicConvention Convention)
	{
		std::string Counts;
		const int32 MaxOrder = GetMaxOrder(Convention);
		for (int32 Order = MinOrder; Order <= MaxOrder; ++Order)
		{
			Counts += (Order == MinOrder ? "" : Order == MaxOrder ? " or " : ", ") + std::to_string(NumChannelsOfOrder(Order));
		}
		return Counts
			+ (Convention == EAmbisonicConvention::FuMa ? " channels; mixed-order FuMa files are not read"
														 : " channels, or those and a stereo pair");
	}

	void CheckStated(const FAudioFileReader& Reader, std::optional<EAmbisonicConvention> Stated,
		EAmbisonicConvention Declared, const std::string& HowDeclared)
	{
		if (Stated && *Stated != Declared)
		{
			throw FProgramError(Quoted(Reader.GetPath()) + " says it is " + GetConventionName(Declared) + " ("
				+ HowDeclared + "), not " + GetConventionName(*Stated) + ": drop --input-format or name "
				+ GetConventionName(Declared));
		}
	}

	// The speakers a file's channel mask names ("FL FR BL BR"), or empty without such a mask.
	std::string NameMaskSpeakers(const FAudioFileReader& Reader)
	{
		std::string Names;
		for (const int32 Channel : Reader.GetChannelIds())
		{
			if (!Names.empty())
			{
				Names += ' ';
			}
			Names += GetChannelName(Channel);
		}
		return Names;
	}

	// A file whose channel mask names its speakers says it holds speaker audio, but many tools
	// (sox among them) write a default mask on any file. Where the channel count is a full
	// ambisonic set of order 1 or more, the count wins and the file is read as ambix, with a
	// note; where the count says speakers too (a set with a pair beside: 6 channels are also
	// 5.1), the file is refused. An explicit --input-format overrides both.
	std::string CheckSpeakerMask(const FAudioFileReader& Reader, std::optional<EAmbisonicConvention> Stated)
	{
		const std::string Names = Stated ? "" : NameMaskSpeakers(Reader);
		if (Names.empty())
		{
			return "";
		}
		const int32 Order = OrderOfFullSet(Reader.GetNumChannels());
		if (Order < MinOrder)
		{
			throw FProgramError(Quoted(Reader.GetPath()) + " carries the channel mask of speakers (" + Names
				+ "): it is speaker audio (render takes that); if it holds ambisonics, say which with --input-format");
		}
		return Quoted(Reader.GetPath()) + " carries the channel mask of speakers (" + Names + "), but its "
			+ std::to_string(Reader.GetNumChannels()) + " channels are ambisonics of order " + std::to_string(Order)
			+ ": read as ambix; --input-format fuma or n3d reads them otherwise, render takes speaker audio";
	}

	struct FAmbixCloser
	{
		void operator()(ambix_t* File) const { ambix_close(File); }
	};

	// Whether Adaptor is the FuMa adaptor matrix libambix itself makes (what `ambix-interleave
	// -X FuMa` stores), while that matrix is not the FuMa conversion: libambix 0.1.2's takes
	// ACN 1 from −Z, ACN 2 from X and ACN 3 from −Y (Nachbar et al., "AMBIX - A Suggested
	// Ambisonics Format", 2011, table 2, has ACN 1 = Y, 2 = Z, 3 = X).
	bool IsLibambixFaultyFuMaMatrix(const ambix_matrix_t& Adaptor)
	{
		// ambix_matrix_fill returns null for a shape it has no FuMa matrix of, and leaves the
		// matrix to its owner.
		const std::unique_ptr<ambix_matrix_t, decltype(&ambix_matrix_destroy)> Made(
			ambix_matrix_init(Adaptor.rows, Adaptor.cols, nullptr), &ambix_matrix_destroy);
		if (!Made || ambix_matrix_fill(Made.get(), AMBIX_MATRIX_FUMA) == nullptr || Made->rows != Adaptor.rows
			|| Made->cols != Adaptor.cols || Adaptor.rows < 4 || Adaptor.cols < 4)
		{
			return false;
		}
		for (uint32_t Row = 0; Row < Adaptor.rows; ++Row)
		{
			for (uint32_t Column = 0; Column < Adaptor.cols; ++Column)
			{
				if (Made->data[Row][Column] != Adaptor.data[Row][Column])
				{
					return false;
				}
			}
		}
		// Made from FuMa W X Y Z, ACN 1 (Y) must come from FuMa Y alone.
		const FChannelMatrix FirstOrder = MakeConversionToAmbiX(EAmbisonicConvention::FuMa, 1);
		for (uint32_t Column = 0; Column < 4; ++Column)
		{
			if (static_cast<double>(Made->data[1][Column]) != FirstOrder.At(1, static_cast<int32>(Column)))
			{
				return true;
			}
		}
		return false;
	}

	// The description of an ambiX CAF through libambix, or nothing when the file is no ambiX file.
	std::optional<FAmbisonicsInputFormat> ReadAmbixDescription(const FAudioFileReader& Reader)
	{
		ambix_info_t Info{};
		const std::unique_ptr<ambix_t, FAmbixCloser> File(ambix_open(Reader.GetPath().c_str(), AMBIX_READ, &Info));
		if (!File || Info.fileformat == AMBIX_NONE)
		{
			return std::nullopt;
		}
		FAmbisonicsInputFormat Format;
		Format.NumFileChannels = Reader.GetNumChannels();
		Format.NumExtraChannels = static_cast<int32>(Info.extrachannels);
		const int32 NumStored = static_cast<int32>(Info.ambichannels);
		if (Info.fileformat == AMBIX_EXTENDED)
		{
			const ambix_matrix_t* Adaptor = ambix_get_adaptormatrix(File.get());
			Format.Order = Adaptor != nullptr ? OrderOfFullSet(static_cast<int32>(Adaptor->rows)) : -1;
			if (Format.Order < 0 || static_cast<int32>(Adaptor->cols) != NumStored)
			{
				throw FProgramError(Quoted(Reader.GetPath()) + " is an extended ambiX file whose adaptor matrix makes no full set of ambisonic channels");
			}
			Format.ToAmbiX = FChannelMatrix{NumStored, static_cast<int32>(Adaptor->rows), {}};
			for (uint32_t Row = 0; Row < Adaptor->rows; ++Row)
			{
				for (uint32_t Column = 0; Column < Adaptor->cols; ++Column)
				{
					const float Gain = Adaptor->data[Row][Column];
					if (!std::isfinite(Gain))
					{
						char Value[16];
						std::snprintf(Value, sizeof(Value), "%g", static_cast<double>(Gain));
						throw FProgramError(Quoted(Reader.GetPath()) + " is an extended ambiX file whose adaptor matrix holds "
							+ Value + " (row " + std::to_string(Row + 1) + ", column " + std::to_string(Column + 1)
							+ "): every gain must be a finite number");
					}
					Format.ToAmbiX.Gains.push_back(static_cast<double>(Gain));
				}
			}
			Format.Description = "ambix (an extended ambiX CAF, its adaptor matrix applied)";
			if (IsLibambixFaultyFuMaMatrix(*Adaptor))
			{
				Format.Warning = Quoted(Reader.GetPath()) + " carries libambix's own FuMa adaptor matrix, which is wrong (ACN 1 "
					"from FuMa -Z, ACN 2 from X, ACN 3 from -Y): it is applied as stored, as the format says, so the file "
					"plays its FuMa source from elsewhere (110 degrees comes from ahead); decode the FuMa original with "
					"--input-format fuma instead";
			}
		}
		else
		{
			Format.Order = OrderOfFullSet(NumStored);
			if (Format.Order < 0)
			{
				throw FProgramError(Quoted(Reader.GetPath()) + " is an ambiX file whose " + std::to_string(NumStored)
					+ " ambisonic channels are no full set");
			}
			Format.ToAmbiX = FChannelMatrix::Identity(NumStored);
			Format.Description = "ambix (an ambiX CAF)";
		}
		if (NumStored + Format.NumExtraChannels != Format.NumFileChannels)
		{
			throw FProgramError(Quoted(Reader.GetPath()) + " is an ambiX file whose channel counts do not add up");
		}
		return Format;
	}

	FAmbisonicsInputFormat DescribeByChannelCount(
		const FAudioFileReader& Reader, EAmbisonicConvention Convention, const std::string& HowKnown)
	{
		const FChannelCountFit Fit = FitChannelCount(Reader.GetNumChannels(), Convention);
		if (Fit.Order < 0)
		{
			const int32 NumChannels = Reader.GetNumChannels();
			throw FProgramError(Quoted(Reader.GetPath()) + " has " + std::to_string(NumChannels)
				+ (NumChannels == 1 ? " channel" : " channels") + ", which is no " + (Convention == EAmbisonicConvention::AmbiX ? "ambisonic" : GetConventionName(Convention))
				+ " order from " + std::to_string(MinOrder) + " to " + std::to_string(GetMaxOrder(Convention)) + " ("
				+ DescribeChannelCounts(Convention) + ")");
		}
		FAmbisonicsInputFormat Format;
		Format.Order = Fit.Order;
		Format.NumFileChannels = Reader.GetNumChannels();
		Format.NumExtraChannels = Fit.NumExtraChannels;
		Format.ToAmbiX = MakeConversionToAmbiX(Convention, Format.Order);
		Format.Description = std::string(GetConventionName(Convention)) + " (" + HowKnown + ")";
		return Format;
	}
}

FAmbisonicsInputFormat DetectAmbisonicsInput(const FAudioFileReader& Reader, std::optional<EAmbisonicConvention> Stated)
{
	FAmbisonicsInputFormat Format;
	std::optional<FAmbisonicsInputFormat> Ambix;
	if (Reader.GetContainer() == SF_FORMAT_CAF && (Ambix = ReadAmbixDescription(Reader)))
	{
		CheckStated(Reader, Stated, EAmbisonicConvention::AmbiX, "an ambiX CAF");
		Format = *Ambix;
		if (Format.NumExtraChannels != 0 && Format.NumExtraChannels != NumExtraPair)
		{
			throw FProgramError(Quoted(Reader.GetPath()) + " has " + std::to_string(Format.NumExtraChannels)
				+ " extra channels beside its ambisonics; only a pair (a head-locked stereo pair) is read");
		}
	}
	else if (Reader.IsBFormat())
	{
		CheckStated(Reader, Stated, EAmbisonicConvention::FuMa, "its .amb B-format flag");
		Format = DescribeByChannelCount(Reader, EAmbisonicConvention::FuMa, "its .amb B-format flag");
	}
	else
	{
		const std::string MaskNote = CheckSpeakerMask(Reader, Stated);
		Format = DescribeByChannelCount(Reader, Stated.value_or(EAmbisonicConvention::AmbiX),
			Stated ? "--input-format" : MaskNote.empty() ? "the default" : "its channel count, its speaker mask set aside");
		Format.Note = MaskNote;
	}
	if (Format.Order < MinOrder)
	{
		throw FProgramError(Quoted(Reader.GetPath()) + " is " + Format.Description + " of order 0, which is plain mono");
	}
	return Format;
}

void CheckNotAmbisonics(const FAudioFileReader& Reader)
{
	const bool bBFormat = Reader.IsBFormat();
	if (bBFormat || (Reader.GetContainer() == SF_FORMAT_CAF && ReadAmbixDescription(Reader)))
	{
		throw FProgramError(Quoted(Reader.GetPath()) + " holds ambisonics ("
			+ (bBFormat ? "its .amb B-format flag" : "an ambiX CAF") + "), not speaker audio: decode it");
	}
}

int64 ConvertInputFrames(const FAmbisonicsInputFormat& Format, const AlignedFloatBuffer& FileFrames,
	AlignedFloatBuffer& OutAmbi, AlignedFloatBuffer& OutExtra)
{
	const int32 NumFrames = FileFrames.Num() / Format.NumFileChannels;
	const int32 NumAmbi = Format.GetNumAmbiChannels();
	OutAmbi.Reset();
	OutAmbi.AddUninitialized(NumFrames * NumAmbi);
	Format.ToAmbiX.Apply(FileFrames.GetData(), Format.NumFileChannels, NumFrames, OutAmbi.GetData(), NumAmbi);
	// Samples the conversion made non-finite: those of frames whose stored channels are all
	// finite (a NaN of the file spreads through the matrix, and the reader counts it already).
	const int32 NumStored = Format.ToAmbiX.NumInputs;
	int64 NumNonFinite = 0;
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		const float* Stored = FileFrames.GetData() + static_cast<std::ptrdiff_t>(Frame) * Format.NumFileChannels;
		const float* Converted = OutAmbi.GetData() + static_cast<std::ptrdiff_t>(Frame) * NumAmbi;
		if (std::all_of(Stored, Stored + NumStored, [](float Sample) { return std::isfinite(Sample); }))
		{
			NumNonFinite += std::count_if(Converted, Converted + NumAmbi, [](float Sample) { return !std::isfinite(Sample); });
		}
	}
	OutExtra.Reset();
	if (Format.NumExtraChannels > 0)
	{
		OutExtra.AddUninitialized(NumFrames * Format.NumExtraChannels);
		const int32 FirstExtra = Format.NumFileChannels - Format.NumExtraChannels;
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			for (int32 Channel = 0; Channel < Format.NumExtraChannels; ++Channel)
			{
				OutExtra[Frame * Format.NumExtraChannels + Channel] =
					FileFrames[Frame * Format.NumFileChannels + FirstExtra + Channel];
			}
		}
	}
	return NumNonFinite;
}

void WarnOfNonFiniteConversion(const FAudioFileReader& Reader, int64 NumNonFiniteConverted)
{
	if (NumNonFiniteConverted > 0)
	{
		std::fprintf(stderr,
			"soundfield: warning: the conversion of %s to ambiX made %lld samples of finite ones that are not finite "
			"numbers (the matrix's sums pass a float); they were passed through\n",
			Quoted(Reader.GetPath()).c_str(), static_cast<long long>(NumNonFiniteConverted));
	}
}

FAudioOutputFormat FAmbisonicsOutputFormat::GetFileFormat(int32 SampleRate, int32 Bits) const
{
	return FAudioOutputFormat{GetNumFileChannels(), SampleRate, Bits, nullptr, Convention == EAmbisonicConvention::FuMa};
}

FAmbisonicsOutputFormat MakeAmbisonicsOutput(EAmbisonicConvention Convention, int32 Order, int32 NumExtraChannels)
{
	if (Convention == EAmbisonicConvention::FuMa && NumExtraChannels > 0)
	{
		throw FProgramError("fuma files carry no extra channels: write the pair in ambix or n3d");
	}
	return FAmbisonicsOutputFormat{Convention, Order, NumExtraChannels, MakeConversionFromAmbiX(Convention, Order)};
}

void ConvertOutputFrames(const FAmbisonicsOutputFormat& Format, const AlignedFloatBuffer& Ambi,
	const AlignedFloatBuffer& Extra, AlignedFloatBuffer& OutFile)
{
	const int32 NumAmbi = Format.FromAmbiX.NumInputs;
	const int32 NumFrames = Ambi.Num() / NumAmbi;
	const int32 NumFileChannels = Format.GetNumFileChannels();
	OutFile.Reset();
	OutFile.AddUninitialized(NumFrames * NumFileChannels);
	Format.FromAmbiX.Apply(Ambi.GetData(), NumAmbi, NumFrames, OutFile.GetData(), NumFileChannels);
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		for (int32 Channel = 0; Channel < Format.NumExtraChannels; ++Channel)
		{
			OutFile[Frame * NumFileChannels + NumAmbi + Channel] = Extra[Frame * Format.NumExtraChannels + Channel];
		}
	}
}
