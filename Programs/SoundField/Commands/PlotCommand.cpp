// plot: a picture of one decoder.
#include "Commands.h"

#include "BlockLoop.h"
#include "DecoderPicture.h"
#include "DecoderResponse.h"
#include "NamedLayouts.h"
#include "ProgramError.h"

namespace
{
	// Spread over the full circle, this gives one measurement per degree.
	constexpr int32 NumPlotAzimuths = 360;
}

void RunPlot(const FPlotOptions& Options)
{
	// Checked before any decoder is designed or measured, so a bad file name fails at once.
	if (!IsPicturePath(Options.Output))
	{
		throw FProgramError("cannot tell the picture format of '" + Options.Output + "': name it .png or .svg");
	}
	if (Options.Path == EDecodePath::VirtualSevenOne && Options.Order != 1)
	{
		throw FProgramError("the virtual-7.1 path decodes first order: use --order 1");
	}
	const FSpeakerLayout Layout = ResolveLayout(Options.Layout, Options.LfeChannel);
	// Each band of a designed decoder drawn as its matrix alone: the high band (or the one band)
	// as the picture, the low band's curves beside.
	const bool bTwoBands = Options.Decoder.IsDesigned()
		&& DesignRoomDecoder(Options.Decoder, Layout, Options.Order).Bands.size() == 2;
	// Two copies of the choice differ in Band alone; the user's own choice stays untouched for the
	// title.
	FDecoderChoice High = Options.Decoder;
	High.Band = EDecoderBand::High;
	FDecoderChoice Low = Options.Decoder;
	Low.Band = EDecoderBand::Low;
	// The recorder must exist before the measurements below, because ThrowOnReportedCheck reads it
	// after them and stops the run before a picture is drawn.
	FScopedCheckRecorder Checks;
	const FDecoderResponse Response =
		MeasureDecoderResponse(Layout, Options.Order, Options.Path, Options.Orientation, NumPlotAzimuths, High);
	// With a single band there is no second curve, and the empty optional becomes a null pointer
	// in the drawing call.
	const std::optional<FDecoderResponse> LowBand = bTwoBands
		? std::optional(MeasureDecoderResponse(Layout, Options.Order, Options.Path, Options.Orientation, NumPlotAzimuths, Low))
		: std::nullopt;
	// This can come back empty too, in which case the picture is drawn without a sphere response.
	const std::optional<FSphereResponse> Sphere =
		MeasureModuleDecoderWithHeight(Layout, Options.Order, Options.Path, Options.Orientation, High);
	ThrowOnReportedCheck(Checks);
	DrawDecoderPicture(Response, Sphere ? &*Sphere : nullptr, Layout,
		"Decoder: " + Layout.Name + ", "
			+ (Options.Decoder.IsDesigned() ? DescribeDecoderChoice(Options.Decoder) : GetDecodePathName(Options.Path))
			+ ", order " + std::to_string(Options.Order),
		Options.Output, LowBand ? &*LowBand : nullptr);
}
