// scene: moving point sources mixed into one bus, written as AmbiX or decoded.
#include "AmbisonicsFiles.h"
#include "BinauralStage.h"
#include "Commands.h"
#include "NamedLayouts.h"
#include "PacketCarrier.h"
#include "ProgramError.h"
#include "SceneStage.h"

#include <memory>

// Validates the options, reads the scene once, then renders it in each level pass with newly built
// stages, so no filter or source state leaks from the measuring pass into the writing one. Each
// pass returns its peak to RunWithLevels.
void RunScene(const FSceneOptions& Options)
{
	const bool bHeadphones = Options.Layout == "binaural";
	// This limit holds for decoding alone; without a layout the order is not checked here.
	if (!Options.Layout.empty() && Options.Order < 1)
	{
		throw FProgramError("decoding a scene takes order 1 to 5: use --order 1 or more, or leave out --layout");
	}
	if (Options.Layout.empty() && Options.Decoder.IsDesigned())
	{
		throw FProgramError("--decoder needs --layout: without one the scene is written as ambisonics");
	}
	const FScene Scene = ReadSceneFile(Options.Scene);
	RunWithLevels(Options.Run.Levels, Options.Scene, [&](const FLevelPass& Pass) {
		FSceneStage Stage(Scene, Options.Order, Options.Run.BlockFrames);
		FAmbisonicsSoundfieldBuffer Packet;
		Packet.NumChannels = Stage.GetNumChannels();
		AlignedFloatBuffer Frames;

		// Declared outside the branch because Format keeps a pointer to its speakers, which must
		// still exist when Writer is built. At most one of Decoder and Headphones is set; neither
		// means ambisonics output.
		std::optional<FSpeakerLayout> Layout;
		std::unique_ptr<FDecodeStage> Decoder;
		std::unique_ptr<FBinauralStage> Headphones;
		FAudioOutputFormat Format;
		const FAmbisonicsOutputFormat Ambisonics = MakeAmbisonicsOutput(EAmbisonicConvention::AmbiX, Options.Order, 0);
		if (Options.Layout.empty())
		{
			Format = Ambisonics.GetFileFormat(Stage.GetSampleRate(), Options.Run.Bits);
		}
		else
		{
			// Headphone output borrows the stereo layout for its two output channels and ignores
			// the LFE option.
			Layout = ResolveLayout(bHeadphones ? "stereo" : Options.Layout, bHeadphones ? 0 : Options.LfeChannel);
			if (bHeadphones)
			{
				Headphones = std::make_unique<FBinauralStage>(FBinauralStageOptions{DefaultSofaPath, Options.Order}, Stage.GetSampleRate());
				Headphones->SetStartingListener(Vy::Math::TQuat<double>::Identity);
			}
			else
			{
				Decoder = std::make_unique<FDecodeStage>(*Layout, EDecodePath::Direct, Options.Decoder, Options.Order);
			}
			Format = FAudioOutputFormat{Layout->Speakers.Num(), Stage.GetSampleRate(), Options.Run.Bits, &Layout->Speakers};
		}
		// Set for all three output kinds, and before Writer takes the format.
		Format.NumFrames = Stage.GetNumFrames();
		FLeveledOutput Writer(Options.Output, Format, Pass);

		FPacketCarrier Carrier;
		AlignedFloatBuffer Speakers;
		// Next refills the packet's buffer in place and ends the loop when it yields no frames;
		// the channel count was set once above.
		while (Stage.Next(Packet.AudioBuffer) > 0)
		{
			if (Headphones)
			{
				Headphones->Render(Packet.AudioBuffer, Packet.NumChannels, Vy::Math::TQuat<double>::Identity, Speakers);
				Writer.WriteFrames(Speakers);
			}
			else if (Decoder)
			{
				Decoder->Decode(Carrier.Carry(Packet), Vy::Math::TQuat<double>::Identity, Speakers);
				Writer.WriteFrames(Speakers);
			}
			else
			{
				ConvertOutputFrames(Ambisonics, Packet.AudioBuffer, {}, Frames);
				Writer.WriteFrames(Frames);
			}
		}
		// The binaural stage can still hold sound after the last packet, so it is flushed before
		// the commit; bTail is passed on to govern the tail.
		if (Headphones)
		{
			Headphones->Flush(Speakers, Options.Run.bTail);
			Writer.WriteFrames(Speakers);
		}
		// Completeness is judged after the whole scene has been drawn, in the writing pass only,
		// and before the commit so that a failure prevents it.
		if (!Pass.bMeasuring)
		{
			Stage.CheckComplete(Options.Run.bAllowShortInput);
		}
		Writer.Commit();
		return Writer.GetPeak();
	});
}
