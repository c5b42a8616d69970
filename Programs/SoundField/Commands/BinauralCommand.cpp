// binaural: ambisonics to headphones.
#include "BinauralCommands.h"

#include "BinauralStage.h"
#include "FilePass.h"
#include "MessageQuoting.h"
#include "ProgramError.h"

// Turns an ambisonics file into a two-channel headphone file, block by block, and maps design
// names to their values. Each pass reads the input format, settles the order, builds the stage and
// opens the output before the block loop. The stage is then flushed, and the pass hands its peak
// back to RunFilePasses.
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
	RunFilePasses(Options.Input, Options.Run, [&](FFilePass& Pass) {
		const FAmbisonicsInputFormat InputFormat = Pass.ReadAmbisonicsInput(Options.InputFormat);
		Pass.RequireLength(Options.Orientation.IsTurning(), "--end-yaw, --end-pitch and --end-roll");
		const int32 Order = Options.Order > 0 ? Options.Order : InputFormat.Order;
		// A lower order is accepted, a higher one refused: an order 3 file takes --order 1, but an
		// order 1 file with --order 3 throws before the output is opened.
		if (Order > InputFormat.Order)
		{
			throw FProgramError(QuoteName(Options.Input) + " is of order " + std::to_string(InputFormat.Order)
				+ ", below --order " + std::to_string(Order));
		}
		FBinauralStageOptions StageOptions;
		StageOptions.Sofa = Options.Sofa;
		StageOptions.Order = Order;
		StageOptions.Design = Options.Design.value_or(EBinauralDesign::MagnitudeLeastSquares);
		const int32 SampleRate = Pass.GetReader().GetSampleRate();
		FBinauralStage Stage(StageOptions, SampleRate);
		Pass.OpenOutput(Options.Output, FAudioOutputFormat{2, SampleRate, Options.Run.Bits});

		AlignedFloatBuffer FileFrames;
		AlignedFloatBuffer Ambisonics;
		AlignedFloatBuffer Extra;
		AlignedFloatBuffer Stereo;
		int64 NumNonFiniteConverted = 0;
		// Must come before the first Render, which is given only the rotation at the end of its
		// block.
		Stage.SetStartingListener(Options.Orientation.RotationAt(0.0));
		Pass.ForEachBlock("binaural", FileFrames, [&](const FBlockSpan& Span) {
			NumNonFiniteConverted += ConvertInputFrames(InputFormat, FileFrames, Ambisonics, Extra);
			// The extra pair is head-locked: it goes to the ears as it is.
			Stage.Render(Ambisonics, InputFormat.GetNumAmbiChannels(), Options.Orientation.RotationAt(Span.EndFraction()),
				Stereo, nullptr, InputFormat.NumExtraChannels > 0 ? &Extra : nullptr);
			Pass.GetOutput().WriteFrames(Stereo);
		});
		// Without this, what the stage still holds after the last block would be missing from the
		// file.
		Stage.Flush(Stereo, Options.Run.bTail);
		Pass.GetOutput().WriteFrames(Stereo);
		const double Peak = Pass.Finish();
		if (Pass.IsWriting())
		{
			WarnOfNonFiniteConversion(Pass.GetReader(), NumNonFiniteConverted);
		}
		return Peak;
	});
}
