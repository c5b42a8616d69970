// encode, pan, decode, rotate, render and layouts.
#include "AmbisonicsRotation.h"
#include "Commands.h"

#include "BedMakeUp.h"
#include "BinauralStage.h"
#include "CentreAndLowFrequency.h"
#include "HeadphoneBed.h"
#include "Encoding.h"
#include "FilePass.h"
#include "LayoutFiles.h"
#include "LevelTable.h"
#include "Loudness.h"
#include "MessageQuoting.h"
#include "NamedLayouts.h"
#include "PacketCarrier.h"
#include "ProgramError.h"
#include "SafeOutput.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace
{
	std::string Quoted(const std::string& Path)
	{
		return QuoteName(Path);
	}

	// The ambisonics of a decode input, checked for the decode path.
	FAmbisonicsInputFormat CheckAmbisonicsInput(FFilePass& Pass, std::optional<EAmbisonicConvention> Stated, EDecodePath Path)
	{
		const FAmbisonicsInputFormat Format = Pass.ReadAmbisonicsInput(Stated);
		// An ambisonic order N has (N + 1) squared channels, so order 1 has 4 and order 3, with
		// 16, is refused here. RunDecode calls this before it opens its output.
		if (Path == EDecodePath::VirtualSevenOne && Format.Order != 1)
		{
			throw FProgramError("the virtual-7.1 path decodes first order (4 channels); " + Quoted(Pass.GetReader().GetPath())
				+ " is order " + std::to_string(Format.Order));
		}
		return Format;
	}

	// Where the extra pair of an input goes: the layout's front left and right speakers.
	struct FFrontPair
	{
		// These are positions in the layout's speaker list, not channel ids; -1 means not found.
		int32 Left = -1;
		int32 Right = -1;
	};

	FFrontPair FindFrontPair(const FAmbisonicsInputFormat& Input, const FSpeakerLayout& Layout, const std::string& Path)
	{
		FFrontPair Pair;
		// Without an extra pair both indices stay -1. That is harmless only while the Extra buffer
		// is empty, because AddFrontPair then runs no iterations and never uses them.
		if (Input.NumExtraChannels == 0)
		{
			return Pair;
		}
		for (int32 Speaker = 0; Speaker < Layout.Speakers.Num(); ++Speaker)
		{
			// Channel ids 0 and 1 are front left and front right, wherever the layout lists them.
			// A layout in the order FC, FL, FR gives Left 1 and Right 2. If an id occurs twice,
			// the last speaker with it wins.
			Pair.Left = Layout.Speakers[Speaker].Channel == 0 ? Speaker : Pair.Left;
			Pair.Right = Layout.Speakers[Speaker].Channel == 1 ? Speaker : Pair.Right;
		}
		if (Pair.Left < 0 || Pair.Right < 0)
		{
			throw FProgramError(Quoted(Path) + " carries a stereo pair beside its ambisonics, and layout '" + Layout.Name
				+ "' has no front left and right speakers (FL, FR) to play it");
		}
		return Pair;
	}

	void AddFrontPair(const AlignedFloatBuffer& Extra, const FFrontPair& Pair, int32 NumSpeakers, AlignedFloatBuffer& Speakers)
	{
		const int32 NumFrames = Extra.Num() / 2;
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			// Both buffers are interleaved, and the pair is added to what the decoder already put
			// there. With 12 speakers, Left 0 and Right 1, frame 10 adds Extra[20] to
			// Speakers[120] and Extra[21] to Speakers[121]. Speakers must hold at least as many
			// frames as Extra.
			Speakers[Frame * NumSpeakers + Pair.Left] += Extra[Frame * 2];
			Speakers[Frame * NumSpeakers + Pair.Right] += Extra[Frame * 2 + 1];
		}
	}

	// Shared by the four commands that take an orientation, so that RequireLength is given the
	// same option names in each; pan passes its own.
	const char* const TurnOptions = "--end-yaw, --end-pitch and --end-roll";

	// Each named layout as <name>.json in Directory, made when missing.
	void WriteNamedLayoutsAsJson(const std::string& Directory)
	{
		std::error_code Error;
		// The error_code form reports failure without throwing, so the message can name the
		// folder. The directory test that follows also refuses a path that exists as something
		// else.
		std::filesystem::create_directories(Directory, Error);
		if (Error || !std::filesystem::is_directory(Directory))
		{
			throw FProgramError("cannot make the folder '" + Directory + "'" + (Error ? ": " + Error.message() : ""));
		}
		for (const std::string& Name : GetNamedLayoutNames())
		{
			const std::string Path = (std::filesystem::path(Directory) / (Name + ".json")).string();
			// The dereference has no test of its own: it relies on FindNamedLayout knowing each
			// name that GetNamedLayoutNames lists. The path is printed only once its file has been
			// written.
			WriteTextOutput(Path, FormatJsonLayout(*FindNamedLayout(Name)));
			std::printf("%s\n", Path.c_str());
		}
	}

	// The level of each speaker of a decoded file, its peak and (with --loudness) its loudness,
	// on stdout.
	void PrintDecodeLevels(const FDecodeOptions& Options, const FAmbisonicsInputFormat& Input,
		const FSpeakerLayout& Layout, const FAudioFileReader& Reader, const FLeveledOutput& Writer)
	{
		const std::string Decoder = Options.Decoder.IsDesigned() ? DescribeDecoderChoice(Options.Decoder) + " decoder"
																 : std::string(GetDecodePathName(Options.Path)) + " path";
		std::printf("%s: %s of order %d, %s, to %s (%s)\n", Quoted(Options.Input).c_str(), Input.Description.c_str(),
			Input.Order, Decoder.c_str(), Layout.Name.c_str(), Quoted(Options.Output).c_str());
		// The row starts with an empty list of speaker levels, which the loop below fills in
		// layout order so that they line up with the Layout handed to PrintLevelTable. The levels
		// describe the whole file only if the last block has been written, so RunDecode calls this
		// after Finish.
		FLevelRow Row{"whole file", DescribeSeconds(0, Reader.GetNumFrames(), Reader.GetSampleRate()), {},
			Writer.GetPeak(), Writer.GetIntegratedLoudness()};
		for (int32 Speaker = 0; Speaker < Layout.Speakers.Num(); ++Speaker)
		{
			Row.Rms.push_back(Writer.GetRms(Speaker));
		}
		PrintLevelTable(Layout, {Row}, Writer.MeasuresLoudness());
	}

	FAudioOutputFormat SpeakerFormat(const FSpeakerLayout& Layout, const FAudioFileReader& Reader, const FRunOptions& Run)
	{
		// The format takes the address of the caller's speaker list, so the layout must outlive
		// its use. RunDecode and RunRender hold theirs as locals for the whole pass.
		return FAudioOutputFormat{Layout.Speakers.Num(), Reader.GetSampleRate(), Run.Bits, &Layout.Speakers};
	}
}

// Reads speaker channels, encodes them block by block and writes ambisonics. The encoder and
// buffers are made inside the callback, so each call of it begins with fresh state. The input's
// layout is resolved before OpenOutput, so a layout that throws stops the run with no output
// opened.
void RunEncode(const FEncodeOptions& Options)
{
	RunFilePasses(Options.Input, Options.Run, [&](FFilePass& Pass) {
		Pass.RequireLength(Options.Orientation.IsTurning(), TurnOptions);
		const FSpeakerLayout Layout = Pass.ReadSpeakerInput(Options.Layout);
		FEncodeStage Encoder(Layout, Options.Order);
		FAmbisonicsSoundfieldBuffer Packet;
		// The 0 extra channels here must agree with the empty braces given to ConvertOutputFrames
		// below: this output carries no stereo pair.
		const FAmbisonicsOutputFormat OutputFormat = MakeAmbisonicsOutput(Options.OutputFormat, Options.Order, 0);
		Pass.OpenOutput(Options.Output, OutputFormat.GetFileFormat(Pass.GetReader().GetSampleRate(), Options.Run.Bits));
		Pass.Note(DescribeChannelsLeftOut(Layout));

		AlignedFloatBuffer Speakers;
		AlignedFloatBuffer FileFrames;
		Pass.ForEachBlock("encode", Speakers, [&](const FBlockSpan& Span) {
			// The whole block is encoded with one rotation, the one at its middle, so a turning
			// field moves in steps of one block and smaller blocks give finer steps.
			Encoder.Encode(Speakers, Options.Orientation.RotationAt(Span.MiddleFraction()), Packet);
			ConvertOutputFrames(OutputFormat, Packet.AudioBuffer, {}, FileFrames);
			Pass.GetOutput().WriteFrames(FileFrames);
		});
		return Pass.Finish();
	});
}

void RunPan(const FPanOptions& Options)
{
	RunFilePasses(Options.Input, Options.Run, [&](FFilePass& Pass) {
		const FAudioFileReader& Reader = Pass.GetReader();
		if (Reader.GetNumChannels() != 1)
		{
			throw FProgramError("pan places a mono source; " + Quoted(Options.Input) + " has "
				+ std::to_string(Reader.GetNumChannels()) + " channels");
		}
		// A source with equal start and end directions does not move, so a known length is
		// required only when the two differ.
		Pass.RequireLength(!(Options.Direction.Start == Options.Direction.End), "--end-azimuth and --end-elevation");
		FPanner Panner(Options.Order);
		FAmbisonicsSoundfieldBuffer Packet;
		const FAmbisonicsOutputFormat OutputFormat = MakeAmbisonicsOutput(Options.OutputFormat, Options.Order, 0);
		Pass.OpenOutput(Options.Output, OutputFormat.GetFileFormat(Reader.GetSampleRate(), Options.Run.Bits));

		AlignedFloatBuffer Mono;
		AlignedFloatBuffer FileFrames;
		Pass.ForEachBlock("pan", Mono, [&](const FBlockSpan& Span) {
			// The panner gets the block's place in the file and the file's total length, not a
			// single fraction, so it can work out the direction for itself within the block.
			Panner.Pan(Mono, Options.Direction, Span.FirstFrame, Span.TotalFrames, Packet);
			ConvertOutputFrames(OutputFormat, Packet.AudioBuffer, {}, FileFrames);
			Pass.GetOutput().WriteFrames(FileFrames);
		});
		return Pass.Finish();
	});
}

// Turns ambisonics into speaker channels. The input format, layout, front pair and decoder are
// settled in that order, each from the ones before, and only then is the output opened.
void RunDecode(const FDecodeOptions& Options)
{
	RunFilePasses(Options.Input, Options.Run, [&](FFilePass& Pass) {
		const FAmbisonicsInputFormat InputFormat = CheckAmbisonicsInput(Pass, Options.InputFormat, Options.Path);
		Pass.RequireLength(Options.Orientation.IsTurning(), TurnOptions);
		if (Options.Layout.empty() && Options.Decoder.PresetFile.empty())
		{
			throw FProgramError("decode needs --layout (or --decoder FILE.ambdec, whose speakers it then takes)");
		}
		// With no layout named, the decoder preset file is resolved as the layout, so its own
		// speakers are used. The check above guarantees that at least one of the two is set.
		const FSpeakerLayout Layout =
			ResolveLayout(Options.Layout.empty() ? Options.Decoder.PresetFile : Options.Layout, Options.LfeChannel);
		const FFrontPair FrontPair = FindFrontPair(InputFormat, Layout, Options.Input);
		// The order comes from the input file, not from an option, so the decoder matches the
		// channel count given to Packet below.
		FDecodeStage Decoder(Layout, Options.Path, Options.Decoder, InputFormat.Order, Pass.GetReader().GetSampleRate());
		Pass.OpenOutput(Options.Output, SpeakerFormat(Layout, Pass.GetReader(), Options.Run), Options.bLoudness);
		if (Options.bLoudness && !Pass.GetOutput().MeasuresLoudness())
		{
			Pass.Note("the table leaves out the loudness of layout '" + Layout.Name + "': libebur128 measures at most "
				+ std::to_string(FLoudnessMeter::MaxChannels) + " channels, and it has " + std::to_string(Layout.Speakers.Num()));
		}

		FAmbisonicsSoundfieldBuffer Packet;
		// Set once for the run: ConvertInputFrames is handed only the packet's AudioBuffer, so the
		// channel count has to be filled in here.
		Packet.NumChannels = InputFormat.GetNumAmbiChannels();
		AlignedFloatBuffer FileFrames;
		AlignedFloatBuffer Extra;
		AlignedFloatBuffer Speakers;
		int64 NumNonFiniteConverted = 0;
		Pass.ForEachBlock("decode", FileFrames, [&](const FBlockSpan& Span) {
			NumNonFiniteConverted += ConvertInputFrames(InputFormat, FileFrames, Packet.AudioBuffer, Extra);
			// The virtual path glides to the block's orientation by its end; the direct path takes
			// one orientation per block, the one at its middle.
			const double Fraction = Options.Path == EDecodePath::Direct ? Span.MiddleFraction() : Span.EndFraction();
			Decoder.Decode(Packet, Options.Orientation.RotationAt(Fraction), Speakers);
			// Added after decoding, so the stereo pair goes straight to the front speakers and the
			// orientation does not turn it.
			AddFrontPair(Extra, FrontPair, Layout.Speakers.Num(), Speakers);
			Pass.GetOutput().WriteFrames(Speakers);
		});
		// Finish comes before the report, which reads peak, levels and loudness from the output.
		// Only a writing pass reports, and bQuiet silences the warning as well as the table.
		const double Peak = Pass.Finish();
		if (Pass.IsWriting() && !Options.Run.bQuiet)
		{
			WarnOfNonFiniteConversion(Pass.GetReader(), NumNonFiniteConverted);
			PrintDecodeLevels(Options, InputFormat, Layout, Pass.GetReader(), Pass.GetOutput());
		}
		return Peak;
	});
}

void RunRotate(const FRotateOptions& Options)
{
	RunFilePasses(Options.Input, Options.Run, [&](FFilePass& Pass) {
		const FAmbisonicsInputFormat InputFormat = Pass.ReadAmbisonicsInput(Options.InputFormat);
		Pass.RequireLength(Options.Orientation.IsTurning(), TurnOptions);
		const FAmbisonicsOutputFormat OutputFormat =
			MakeAmbisonicsOutput(Options.OutputFormat, InputFormat.Order, InputFormat.NumExtraChannels);
		Pass.OpenOutput(Options.Output, OutputFormat.GetFileFormat(Pass.GetReader().GetSampleRate(), Options.Run.Bits));

		FAmbisonicsSoundfieldBuffer Input;
		Input.NumChannels = InputFormat.GetNumAmbiChannels();
		FAmbisonicsSoundfieldBuffer Rotated;
		FAmbisonicsRotator Rotator;
		AlignedFloatBuffer FileFrames;
		AlignedFloatBuffer Extra;
		AlignedFloatBuffer OutFrames;
		int64 NumNonFiniteConverted = 0;
		Pass.ForEachBlock("rotate", FileFrames, [&](const FBlockSpan& Span) {
			NumNonFiniteConverted += ConvertInputFrames(InputFormat, FileFrames, Input.AudioBuffer, Extra);
			// The turn runs from the block's first frame to where the next block starts; the extra
			// pair is head-locked and does not turn. A failed check ends the run (ForEachBlock).
			Input.PreviousRotation = Options.Orientation.FieldTurnAt(Span.StartFraction());
			Input.Rotation = Options.Orientation.FieldTurnAt(Span.EndFraction());
			Rotator.RotatePacket(Input, Rotated);
			ConvertOutputFrames(OutputFormat, Rotated.AudioBuffer, Extra, OutFrames);
			Pass.GetOutput().WriteFrames(OutFrames);
		});
		const double Peak = Pass.Finish();
		if (Pass.IsWriting())
		{
			WarnOfNonFiniteConversion(Pass.GetReader(), NumNonFiniteConverted);
		}
		return Peak;
	});
}

// Plays a speaker bed on another layout or on headphones by encoding it to a soundfield and
// decoding that again. Both option checks come before RunFilePasses, so a wrong combination fails
// before a pass starts.
void RunRender(const FRenderOptions& Options)
{
	if (Options.Path == EDecodePath::VirtualSevenOne && Options.Order != 1)
	{
		throw FProgramError("the virtual-7.1 path decodes first order: use --order 1");
	}
	// Headphones: the binaural library in the decoder's place, the bypass beside its HRTFs.
	const bool bHeadphones = Options.Layout == "binaural";
	if (bHeadphones && Options.Path != EDecodePath::Direct)
	{
		throw FProgramError("--layout binaural renders the soundfield itself: leave out --path");
	}
	RunFilePasses(Options.Input, Options.Run, [&](FFilePass& Pass) {
		Pass.RequireLength(Options.Orientation.IsTurning(), TurnOptions);
		const FSpeakerLayout InputLayout = Pass.ReadSpeakerInput(Options.InputLayout);
		// "binaural" is this command's own word and is never passed to ResolveLayout. The stereo
		// layout stands in to give the output its two channels, one per ear.
		const FSpeakerLayout OutputLayout =
			ResolveLayout(bHeadphones ? "stereo" : Options.Layout, bHeadphones ? 0 : Options.LfeChannel);
		FEncodeStage Encoder(InputLayout, Options.Order);
		FPacketCarrier Carrier;
		FDecodeStage Decoder(OutputLayout, Options.Path, Options.Decoder, Options.Order, Pass.GetReader().GetSampleRate());
		const FCentreAndLowFrequencyRoute Bypass(InputLayout, OutputLayout);
		// Every channel through the soundfield at the energy it came in with, as the ones around it.
		// On headphones, each channel at the level of its speaker heard through the HRIRs.
		const FHeadphoneBed HeadphoneBed(InputLayout, Options.Order, Options.HeadphoneLowFrequency);
		// Measuring gets its own encoder, and further down its own decoder, so nothing it leaves
		// behind in them can reach the first rendered block.
		FEncodeStage MeasuringEncoder(InputLayout, Options.Order);
		std::vector<float> MakeUp;
		std::unique_ptr<FBinauralStage> Headphones;
		if (bHeadphones)
		{
			MakeUp = MeasureHeadphoneBedMakeUpGains(InputLayout, MeasuringEncoder, HeadphoneBed, DefaultSofaPath,
				Options.Order, Pass.GetReader().GetSampleRate());
			Headphones = std::make_unique<FBinauralStage>(
				FBinauralStageOptions{DefaultSofaPath, Options.Order}, Pass.GetReader().GetSampleRate());
			// Must come before the first Render. Each block is rendered towards the orientation at
			// its end, so without this the start of the first block would not have the listener's
			// opening orientation.
			Headphones->SetStartingListener(Options.Orientation.RotationAt(0.0));
		}
		else
		{
			FDecodeStage MeasuringDecoder(
				OutputLayout, Options.Path, Options.Decoder, Options.Order, Pass.GetReader().GetSampleRate());
			MakeUp = MeasureBedMakeUpGains(InputLayout.Speakers.Num(), MeasuringEncoder, MeasuringDecoder);
		}
		Pass.OpenOutput(Options.Output, SpeakerFormat(OutputLayout, Pass.GetReader(), Options.Run));
		Pass.Note(bHeadphones ? HeadphoneBed.GetNote() : Bypass.GetNote());

		AlignedFloatBuffer Input;
		FAmbisonicsSoundfieldBuffer Packet;
		AlignedFloatBuffer Speakers;
		AlignedFloatBuffer LowFrequencyEars;
		Pass.ForEachBlock("render", Input, [&](const FBlockSpan& Span) {
			// The gains change Input itself before anything reads it, so the encoder, the
			// headphone centre and low frequencies, and the speaker bypass all work from the same
			// levelled channels.
			ApplyChannelGains(MakeUp, Input);
			// Encoded without rotation because the orientation is applied later, by Render or
			// Decode. Passing it here as well would turn the field twice.
			Encoder.Encode(Input, Vy::Math::TQuat<double>::Identity, Packet);
			if (Headphones)
			{
				// The centre is added to the packet before the carrier takes it, so it reaches the
				// headphones with the rest of the field. The low frequencies go round the field in
				// their own buffer.
				HeadphoneBed.AddCentre(Input, Packet);
				HeadphoneBed.LowFrequency(Input, LowFrequencyEars);
				const FAmbisonicsSoundfieldBuffer& Carried = Carrier.Carry(Packet);
				Headphones->Render(Carried.AudioBuffer, Carried.NumChannels, Options.Orientation.RotationAt(Span.EndFraction()),
					Speakers, nullptr, &LowFrequencyEars);
			}
			else
			{
				const double Fraction = Options.Path == EDecodePath::Direct ? Span.MiddleFraction() : Span.EndFraction();
				Decoder.Decode(Carrier.Carry(Packet), Options.Orientation.RotationAt(Fraction), Speakers);
				// Comes after Decode has filled Speakers, since the bypass channels are added on
				// top of the decoded block.
				Bypass.AddInto(Input, Speakers);
			}
			Pass.GetOutput().WriteFrames(Speakers);
		});
		if (Headphones)
		{
			// Runs once, after the last block and before Finish, so that what the headphone stage
			// still holds can reach the file. bTail is passed on to choose how the end is handled.
			Headphones->Flush(Speakers, Options.Run.bTail);
			Pass.GetOutput().WriteFrames(Speakers);
		}
		return Pass.Finish();
	});
}

void RunLayouts(const FLayoutsOptions& Options)
{
	// Exporting replaces the listing: with a directory given, only the paths of the written files
	// are printed.
	if (!Options.JsonDirectory.empty())
	{
		WriteNamedLayoutsAsJson(Options.JsonDirectory);
		return;
	}

	for (const std::string& Name : GetNamedLayoutNames())
	{
		if (const std::optional<FSpeakerLayout> Layout = FindNamedLayout(Name))
		{
			// Names are padded to 7 characters and counts to 2, so the columns line up: 7.1.4 gets
			// two spaces after it, and a count of 2 gets one before it.
			std::printf("%-7s %2d  %s\n", Name.c_str(), Layout->Speakers.Num(), DescribeSpeakers(*Layout).c_str());
		}
	}
	std::printf("\nA layout file lists one speaker per line: channel-id azimuth elevation\n"
				"(ids in WAVEFORMATEXTENSIBLE order: 0 FL, 1 FR, 2 FC, 3 LFE, 4 BL, 5 BR, 6 FLC, 7 FRC, 8 BC,\n"
				"9 SL, 10 SR, 11 TC, 12 TFL, 13 TFC, 14 TFR, 15 TBL, 16 TBC, 17 TBR; azimuth in degrees\n"
				"clockwise from ahead, elevation in degrees up). A .ambdec file (AmbDec) or a .json file\n"
				"(IEM, SPARTA) is read as that tool's layout, counter-clockwise azimuths turned clockwise.\n");
}
