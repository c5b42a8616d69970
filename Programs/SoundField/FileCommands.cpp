// encode, pan, decode, rotate, render and layouts.
#include "Commands.h"

#include "AmbisonicsFormat.h"
#include "AudioFile.h"
#include "BlockLoop.h"
#include "CentreAndLowFrequency.h"
#include "Encoding.h"
#include "PacketCarrier.h"
#include "ProgramError.h"
#include "SoundFieldDecoder.h"

#include <cstdio>

namespace
{
	std::string Quoted(const std::string& Path)
	{
		return "'" + Path + "'";
	}

	std::string CountOf(int32 Count, const std::string& Noun)
	{
		return std::to_string(Count) + " " + Noun + (Count == 1 ? "" : "s");
	}

	// The speakers of an input: the layout named by the option, else the file's channel mask,
	// else the default layout for its channel count.
	FSpeakerLayout ResolveInputLayout(const FAudioFileReader& Reader, const std::string& LayoutOption)
	{
		const int32 NumChannels = Reader.GetNumChannels();
		if (!LayoutOption.empty())
		{
			FSpeakerLayout Layout = ResolveLayout(LayoutOption);
			// The layout option overrides the file's channel mask but must still match its channel
			// count.
			if (Layout.Speakers.Num() != NumChannels)
			{
				throw FProgramError("layout '" + Layout.Name + "' has " + CountOf(Layout.Speakers.Num(), "speaker") + " but "
					+ Quoted(Reader.GetPath()) + " has " + CountOf(NumChannels, "channel"));
			}
			return Layout;
		}
		const std::vector<int32> ChannelIds = Reader.GetChannelIds();
		if (!ChannelIds.empty())
		{
			return MakeLayoutFromChannelIds(ChannelIds, "the channel mask of " + Quoted(Reader.GetPath()));
		}
		if (std::optional<FSpeakerLayout> Default = FindDefaultLayout(NumChannels))
		{
			return *Default;
		}
		throw FProgramError(Quoted(Reader.GetPath()) + " has " + CountOf(NumChannels, "channel")
			+ " and no channel mask, and no default layout has that many: name one with --layout");
	}

	// The order of an ambisonics input, checked for the decode path.
	int32 CheckAmbisonicsInput(const FAudioFileReader& Reader, EDecodePath Path)
	{
		const int32 NumChannels = Reader.GetNumChannels();
		// Computed before the count is known to be valid, but used only after the check below has
		// passed.
		const int32 Order = SoundFieldRendering::OrderOfChannelCount(NumChannels);
		if (!SoundFieldRendering::IsDecodableChannelCount(NumChannels))
		{
			throw FProgramError(Quoted(Reader.GetPath()) + " has " + CountOf(NumChannels, "channel")
				+ ", which is no ambisonic order from 1 to 5 (4, 9, 16, 25 or 36 channels)");
		}
		// Nine channels, for example, are a valid order 2 and pass the first check, yet are
		// refused here on the virtual path.
		if (Path == EDecodePath::VirtualSevenOne && Order != 1)
		{
			throw FProgramError("the virtual-7.1 path decodes first order (4 channels); " + Quoted(Reader.GetPath())
				+ " is order " + std::to_string(Order));
		}
		return Order;
	}

	// The null pointer leaves out speaker positions: these channels are ambisonic components and
	// belong to no speaker.
	FAudioOutputFormat AmbisonicsFormat(int32 NumChannels, const FAudioFileReader& Reader, const FRunOptions& Run)
	{
		return FAudioOutputFormat{NumChannels, Reader.GetSampleRate(), Run.Bits, nullptr};
	}

	void PrintNote(const std::string& Note)
	{
		if (!Note.empty())
		{
			std::fprintf(stderr, "soundfield: %s\n", Note.c_str());
		}
	}

	// The format holds a pointer into Layout, so pass a layout that outlives the format's use, not
	// a temporary.
	FAudioOutputFormat SpeakerFormat(const FSpeakerLayout& Layout, const FAudioFileReader& Reader, const FRunOptions& Run)
	{
		return FAudioOutputFormat{Layout.Speakers.Num(), Reader.GetSampleRate(), Run.Bits, &Layout.Speakers};
	}
}

// Encodes a speaker file block by block into ambisonics. The input layout is settled before the
// writer is built, so an unsuitable input fails without an output being opened.
void RunEncode(const FEncodeOptions& Options)
{
	FAudioFileReader Reader(Options.Input);
	const FSpeakerLayout Layout = ResolveInputLayout(Reader, Options.Layout);
	FEncodeStage Encoder(Layout, Options.Order);
	FAmbisonicsSoundfieldBuffer Packet;
	FAudioFileWriter Writer(
		Options.Output, AmbisonicsFormat(SoundFieldRendering::NumChannelsOfOrder(Options.Order), Reader, Options.Run));
	PrintNote(DescribeChannelsLeftOut(Layout));

	AlignedFloatBuffer Speakers;
	ForEachBlock(Reader, Options.Run.BlockFrames, !Options.Run.bQuiet, "encode", Speakers, [&](const FBlockSpan& Span) {
		// Each block is encoded at a single orientation, the one at its middle, so a smaller block
		// size follows a turn in finer steps.
		Encoder.Encode(Speakers, Options.Orientation.RotationAt(Span.MiddleFraction()), Packet);
		Writer.WriteFrames(Packet.AudioBuffer);
	});
	// Reached only if no block threw; an exception leaves the function without committing.
	Writer.Commit();
}

// Places a mono file at a direction, which may move over the length of the file.
void RunPan(const FPanOptions& Options)
{
	FAudioFileReader Reader(Options.Input);
	if (Reader.GetNumChannels() != 1)
	{
		throw FProgramError(
			"pan places a mono source; " + Quoted(Options.Input) + " has " + CountOf(Reader.GetNumChannels(), "channel"));
	}
	FPanner Panner(Options.Order);
	FAmbisonicsSoundfieldBuffer Packet;
	FAudioFileWriter Writer(Options.Output, AmbisonicsFormat(Panner.GetNumAmbiChannels(), Reader, Options.Run));

	AlignedFloatBuffer Mono;
	ForEachBlock(Reader, Options.Run.BlockFrames, !Options.Run.bQuiet, "pan", Mono, [&](const FBlockSpan& Span) {
		// The block's first frame and the total tell the panner where on the path this block lies,
		// so the movement carries on from block to block instead of restarting.
		Panner.Pan(Mono, Options.Direction, Span.FirstFrame, Span.TotalFrames, Packet);
		Writer.WriteFrames(Packet.AudioBuffer);
	});
	Writer.Commit();
}

void RunDecode(const FDecodeOptions& Options)
{
	FAudioFileReader Reader(Options.Input);
	// Called for its checks alone, ahead of the decoder and the writer; the returned order is not
	// needed.
	CheckAmbisonicsInput(Reader, Options.Path);
	const FSpeakerLayout Layout = ResolveLayout(Options.Layout);
	FDecodeStage Decoder(Layout, Options.Path);
	FAudioFileWriter Writer(Options.Output, SpeakerFormat(Layout, Reader, Options.Run));

	FAmbisonicsSoundfieldBuffer Packet;
	// ForEachBlock fills the packet's sample buffer but knows nothing of the packet, so the
	// channel count is set here once for all blocks.
	Packet.NumChannels = Reader.GetNumChannels();
	AlignedFloatBuffer Speakers;
	ForEachBlock(Reader, Options.Run.BlockFrames, !Options.Run.bQuiet, "decode", Packet.AudioBuffer,
		[&](const FBlockSpan& Span) {
			// The virtual path glides to the block's orientation by its end; the direct path
			// takes one orientation per block, the one at its middle.
			const double Fraction =
				Options.Path == EDecodePath::Direct ? Span.MiddleFraction() : Span.EndFraction();
			// With two equal blocks, the first is decoded at fraction 0.25 of the turn on the
			// direct path and glides to 0.5 on the virtual one.
			Decoder.Decode(Packet, Options.Orientation.RotationAt(Fraction), Speakers);
			Writer.WriteFrames(Speakers);
		});
	Writer.Commit();
}

// Turns a first-order file and writes it as first order again, with no speakers involved.
void RunRotate(const FRotateOptions& Options)
{
	FAudioFileReader Reader(Options.Input);
	if (Reader.GetNumChannels() != 4)
	{
		throw FProgramError("rotate turns first-order soundfields (4 channels); " + Quoted(Options.Input) + " has "
			+ std::to_string(Reader.GetNumChannels()));
	}
	FAudioFileWriter Writer(Options.Output, AmbisonicsFormat(4, Reader, Options.Run));

	FAmbisonicsSoundfieldBuffer Input;
	Input.NumChannels = 4;
	FAmbisonicsSoundfieldBuffer Rotated;
	Rotated.NumChannels = 4;
	ForEachBlock(Reader, Options.Run.BlockFrames, !Options.Run.bQuiet, "rotate", Input.AudioBuffer,
		[&](const FBlockSpan& Span) {
			// Sized afresh for each block, since the last block can be shorter than the others.
			Rotated.AudioBuffer.Reset();
			Rotated.AudioBuffer.AddZeroed(Input.AudioBuffer.Num());
			// The turn runs from the block's first frame to where the next block starts.
			FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(Input, Rotated,
				Options.Orientation.RotationAt(Span.EndFraction()), Options.Orientation.RotationAt(Span.StartFraction()));
			Writer.WriteFrames(Rotated.AudioBuffer);
		});
	Writer.Commit();
}

// Encodes a speaker file and decodes it to another layout in one go, without an ambisonics file
// between. Centre and low-frequency content covered by the bypass is added to the decoded speakers
// straight from the input.
void RunRender(const FRenderOptions& Options)
{
	if (Options.Path == EDecodePath::VirtualSevenOne && Options.Order != 1)
	{
		throw FProgramError("the virtual-7.1 path decodes first order: use --order 1");
	}
	FAudioFileReader Reader(Options.Input);
	const FSpeakerLayout InputLayout = ResolveInputLayout(Reader, Options.InputLayout);
	const FSpeakerLayout OutputLayout = ResolveLayout(Options.Layout);
	FEncodeStage Encoder(InputLayout, Options.Order);
	// Lives outside the loop, as do the encoder and decoder, so that what they keep from one block
	// is there for the next.
	FPacketCarrier Carrier;
	FDecodeStage Decoder(OutputLayout, Options.Path);
	const FCentreAndLowFrequencyRoute Bypass(InputLayout, OutputLayout);
	FAudioFileWriter Writer(Options.Output, SpeakerFormat(OutputLayout, Reader, Options.Run));
	PrintNote(Bypass.GetNote());

	AlignedFloatBuffer Input;
	FAmbisonicsSoundfieldBuffer Packet;
	AlignedFloatBuffer Speakers;
	ForEachBlock(Reader, Options.Run.BlockFrames, !Options.Run.bQuiet, "render", Input, [&](const FBlockSpan& Span) {
		// The encoder gets the identity rotation because the whole turn is applied in the decoder;
		// giving it to both would turn the sound twice.
		Encoder.Encode(Input, Vy::Math::TQuat<double>::Identity, Packet);
		// The same choice as in RunDecode: one orientation per block for the direct path, the
		// target of the glide for the virtual one.
		const double Fraction = Options.Path == EDecodePath::Direct ? Span.MiddleFraction() : Span.EndFraction();
		Decoder.Decode(Carrier.Carry(Packet), Options.Orientation.RotationAt(Fraction), Speakers);
		// Must follow Decode, which resets the speaker buffer and would wipe anything added
		// earlier.
		Bypass.AddInto(Input, Speakers);
		Writer.WriteFrames(Speakers);
	});
	Writer.Commit();
}

// Prints each named layout with its speaker count and speakers, then the format of a layout file.
void RunLayouts()
{
	for (const std::string& Name : GetNamedLayoutNames())
	{
		// A name that resolves to no layout is passed over without an error.
		if (const std::optional<FSpeakerLayout> Layout = FindNamedLayout(Name))
		{
			std::printf("%-7s %2d  %s\n", Name.c_str(), Layout->Speakers.Num(), DescribeSpeakers(*Layout).c_str());
		}
	}
	std::printf("\nA layout file lists one speaker per line: channel-id azimuth elevation\n"
				"(ids in WAVEFORMATEXTENSIBLE order: 0 FL, 1 FR, 2 FC, 3 LFE, 4 BL, 5 BR, 6 FLC, 7 FRC, 8 BC,\n"
				"9 SL, 10 SR, 11 TC, 12 TFL, 13 TFC, 14 TFR, 15 TBL, 16 TBC, 17 TBR; azimuth in degrees\n"
				"clockwise from ahead, elevation in degrees up).\n");
}
