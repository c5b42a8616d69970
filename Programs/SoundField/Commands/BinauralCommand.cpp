// binaural: ambisonics to headphones.
#include "BinauralCommands.h"

#include "AmbisonicsFormat.h"
#include "AudioFile.h"
#include "BinauralStage.h"
#include "BlockLoop.h"
#include "ProgramError.h"

std::optional<EBinauralDesign> FindBinauralDesign(const std::string& Name)
{
	if (Name == "ls")
	{
		return EBinauralDesign::LeastSquares;
	}
	if (Name == "magls")
	{
		return EBinauralDesign::MagnitudeLeastSquares;
	}
	return std::nullopt;
}

void RunBinaural(const FBinauralOptions& Options)
{
	FAudioFileReader Reader(Options.Input);
	const int32 InputOrder = SoundFieldRendering::OrderOfChannelCount(Reader.GetNumChannels());
	if (InputOrder < 1 || InputOrder > 5)
	{
		throw FProgramError("'" + Options.Input + "' has " + std::to_string(Reader.GetNumChannels())
			+ " channels: binaural takes ambisonics of order 1 to 5 (4, 9, 16, 25 or 36 channels)");
	}
	const int32 Order = Options.Order > 0 ? Options.Order : InputOrder;
	if (Order > InputOrder)
	{
		throw FProgramError("'" + Options.Input + "' is of order " + std::to_string(InputOrder) + ", below --order "
			+ std::to_string(Order));
	}
	FBinauralStageOptions StageOptions;
	StageOptions.Sofa = Options.Sofa;
	StageOptions.Order = Order;
	StageOptions.Design = Options.Design.value_or(EBinauralDesign::MagnitudeLeastSquares);
	FBinauralStage Stage(StageOptions, Reader.GetSampleRate());

	FAudioOutputFormat Format;
	Format.NumChannels = 2;
	Format.SampleRate = Reader.GetSampleRate();
	Format.Bits = Options.Run.Bits;
	FAudioFileWriter Writer(Options.Output, Format);
	AlignedFloatBuffer Block;
	AlignedFloatBuffer Stereo;
	Stage.SetStartingListener(Options.Orientation.RotationAt(0.0));
	ForEachBlock(Reader, Options.Run.BlockFrames, !Options.Run.bQuiet, "binaural", Block, [&](const FBlockSpan& Span) {
		Stage.Render(Block, Reader.GetNumChannels(), Options.Orientation.RotationAt(Span.EndFraction()), Stereo);
		Writer.WriteFrames(Stereo);
	});
	Stage.Flush(Stereo);
	Writer.WriteFrames(Stereo);
	Writer.Commit();
}
