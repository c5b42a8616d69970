// soundfield: hear and see the SoundFieldRendering module. Loads the module through the host's
// module manager and runs audio files through its encoder, packets, decoder and rotations,
// block by block, as the engine's soundfield pipeline does.
//
// Exit status: 0 on success, 1 when an input is bad or a file cannot be read or written,
// 2 for a command line that cannot be understood.
#include "BinauralCommands.h"
#include "Commands.h"
#include "HostEngine.h"
#include "OptionValues.h"
#include "ProgramError.h"
#include "TemporaryFiles.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <optional>

namespace
{
	const CLI::Validator FiniteNumber(
		[](std::string& Text) { return CheckNumberText(Text); }, "NUMBER");

	// A whole number from Lowest to Highest, said so whatever is wrong with the text.
	CLI::Validator WholeNumber(int32 Lowest, int32 Highest)
	{
		return CLI::Validator(
			[Lowest, Highest](std::string& Text) {
				char* End = nullptr;
				errno = 0;
				const long Value = std::strtol(Text.c_str(), &End, 10);
				return End != Text.c_str() && *End == '\0' && errno == 0 && Value >= Lowest && Value <= Highest
					? std::string()
					: "must be a whole number from " + std::to_string(Lowest) + " to " + std::to_string(Highest);
			},
			"INT in [" + std::to_string(Lowest) + " - " + std::to_string(Highest) + "]");
	}

	void AddRunOptions(CLI::App& Command, FRunOptions& Run)
	{
		Command.add_option("--block", Run.BlockFrames, "Frames per block handed to the module")
			->check(CLI::Range(1, 1 << 20))
			->capture_default_str();
		Command.add_option("--bits", Run.Bits, "Output samples: 32 (float), 16 or 24 (integer)")
			->check(CLI::IsMember({16, 24, 32}))
			->capture_default_str();
		Command.add_flag("-q,--quiet", Run.bQuiet, "No progress bar");
		CLI::Option* Gain = Command.add_option("--gain", Run.Levels.GainDecibels, "Gain of the output in dB")->check(FiniteNumber);
		Command.add_flag("--normalize", Run.Levels.bNormalize, "Output peak to -1 dBFS (two passes over the input)")
			->excludes(Gain);
		Command.add_flag("--allow-short-input", Run.bAllowShortInput,
			"Accept an input that ends before the frames its header announces (a warning, not an error)");
	}

	// Replacing a read-only output is refused unless forced.
	void AddForce(CLI::App& Command, bool& bForce)
	{
		Command.add_flag("--force", bForce, "Replace an output file even when it is read-only");
	}

	// --yaw, --pitch, --roll and, for a turn across the file, --end-yaw, --end-pitch, --end-roll
	// (each end angle defaults to its start angle).
	struct FOrientationArguments
	{
		FOrientation Start;
		std::optional<double> EndYaw;
		std::optional<double> EndPitch;
		std::optional<double> EndRoll;

		void Add(CLI::App& Command, bool bWithTurn)
		{
			Command.add_option("--yaw", Start.Yaw, "Listener yaw in degrees (towards the right)")->check(FiniteNumber);
			Command.add_option("--pitch", Start.Pitch, "Listener pitch in degrees (forward axis up)")->check(FiniteNumber);
			Command.add_option("--roll", Start.Roll, "Listener roll in degrees (about the forward axis)")->check(FiniteNumber);
			if (bWithTurn)
			{
				Command.add_option("--end-yaw", EndYaw, "Yaw at the end of the file (a turn across it)")->check(FiniteNumber);
				Command.add_option("--end-pitch", EndPitch, "Pitch at the end of the file")->check(FiniteNumber);
				Command.add_option("--end-roll", EndRoll, "Roll at the end of the file")->check(FiniteNumber);
			}
		}

		// The angles reduced modulo 360, each turn kept (throws FProgramError for one beyond a double).
		FOrientationPath Path() const
		{
			return MakeOrientationPath(
				Start, FOrientation{EndYaw.value_or(Start.Yaw), EndPitch.value_or(Start.Pitch), EndRoll.value_or(Start.Roll)});
		}
	};

	void AddOrder(CLI::App& Command, int32& Order, int32 Lowest)
	{
		Command.add_option("--order", Order, "Ambisonic order")->check(WholeNumber(Lowest, 5))->capture_default_str();
	}

	void AddPath(CLI::App& Command, std::string& Path)
	{
		Command.add_option("--path", Path, "Decode path: direct or virtual-7.1 (first order only)")
			->check(CLI::IsMember({"direct", "virtual-7.1"}))
			->capture_default_str();
	}

	// --input-format: what an ambisonics input is when the file does not say it itself.
	void AddInputFormat(CLI::App& Command, std::optional<EAmbisonicConvention>& Format)
	{
		Command.add_option_function<std::string>("--input-format",
				[&Format](const std::string& Name) { Format = FindConvention(Name); },
				"Input ambisonics: " + ListConventionNames()
					+ " (default: what the file says of itself (.amb B-format flag: fuma; ambiX CAF), else ambix)")
			->check(CLI::IsMember({"ambix", "fuma", "n3d"}));
	}

	void AddOutputFormat(CLI::App& Command, EAmbisonicConvention& Format)
	{
		Command.add_option_function<std::string>("--output-format",
				[&Format](const std::string& Name) { Format = *FindConvention(Name); },
				"Output ambisonics: ambix (default, WAV), n3d (WAV) or fuma (orders 0 to 3, .amb B-format WAV)")
			->check(CLI::IsMember({"ambix", "fuma", "n3d"}));
	}

	// --decoder, --weighting and --normalisation: a decoder designed for the layout instead of
	// the module's direct decode.
	struct FDecoderArguments
	{
		std::string Method;
		std::string Weighting;
		std::string Normalisation;

		void Add(CLI::App& Command)
		{
			Command.add_option("--decoder", Method, "A decoder designed for the layout: sampling, allrad or epad")
				->check(CLI::IsMember(GetDecoderMethodNames()));
			Command.add_option("--weighting", Weighting,
					"Weights per order of the designed decoder: max-re (default), in-phase, basic, or module (the "
					"module's own rows; alone it means --decoder sampling)")
				->check(CLI::IsMember(GetOrderWeightingNames()));
			Command.add_option("--normalisation", Normalisation,
					"Scale of the designed decoder: energy (default), amplitude or none")
				->check(CLI::IsMember(GetGainNormalisationNames()));
		}

		FDecoderChoice Choice() const { return MakeDecoderChoice(Method, Weighting, Normalisation); }
	};

	void AddInputOutput(CLI::App& Command, std::string& Input, std::string& Output)
	{
		Command.add_option("IN", Input, "Input audio file")->required();
		Command.add_option("-o,--output", Output, "Output WAV file, or - for standard output")->required();
	}
}

int main(int argc, char** argv)
{
	CLI::App App{"soundfield: encode, pan, decode, rotate and render ambisonics with the SoundFieldRendering "
				 "module, picture its decoders, or run the demo.",
		"soundfield"};
	App.require_subcommand(1);
	App.set_help_all_flag("--help-all", "Help for every subcommand");

	bool bForce = false;

	FEncodeOptions Encode;
	FOrientationArguments EncodeOrientation;
	CLI::App* EncodeCommand = App.add_subcommand("encode", "Speaker audio to ambisonics (ACN/SN3D)");
	AddInputOutput(*EncodeCommand, Encode.Input, Encode.Output);
	AddOrder(*EncodeCommand, Encode.Order, 0);
	AddOutputFormat(*EncodeCommand, Encode.OutputFormat);
	EncodeCommand->add_option("--layout", Encode.Layout,
		"Input speakers: a named layout or a layout file (default: the file's channel mask, else the default "
		"layout for its channel count)");
	EncodeOrientation.Add(*EncodeCommand, true);
	AddRunOptions(*EncodeCommand, Encode.Run);
	AddForce(*EncodeCommand, bForce);

	FPanOptions Pan;
	double PanAzimuth = 0.0;
	double PanElevation = 0.0;
	std::optional<double> EndAzimuth;
	std::optional<double> EndElevation;
	CLI::App* PanCommand = App.add_subcommand("pan", "A mono source placed into a soundfield");
	AddInputOutput(*PanCommand, Pan.Input, Pan.Output);
	AddOrder(*PanCommand, Pan.Order, 0);
	AddOutputFormat(*PanCommand, Pan.OutputFormat);
	PanCommand->add_option("--azimuth", PanAzimuth, "Degrees clockwise from ahead")
		->check(FiniteNumber)
		->capture_default_str();
	PanCommand->add_option("--elevation", PanElevation, "Degrees up")
		->check(FiniteNumber)
		->check(CLI::Range(-90.0, 90.0))
		->capture_default_str();
	PanCommand->add_option("--end-azimuth", EndAzimuth, "Azimuth at the end of the file (a sweep)")->check(FiniteNumber);
	PanCommand->add_option("--end-elevation", EndElevation, "Elevation at the end of the file")
		->check(FiniteNumber)
		->check(CLI::Range(-90.0, 90.0));
	AddRunOptions(*PanCommand, Pan.Run);
	AddForce(*PanCommand, bForce);

	FDecodeOptions Decode;
	std::string DecodePath = "direct";
	FOrientationArguments DecodeOrientation;
	CLI::App* DecodeCommand = App.add_subcommand("decode", "Ambisonics (order from the channel count) to speakers");
	AddInputOutput(*DecodeCommand, Decode.Input, Decode.Output);
	DecodeCommand->add_option("--layout", Decode.Layout, "Output speakers: a named layout or a layout file")->required();
	AddInputFormat(*DecodeCommand, Decode.InputFormat);
	AddPath(*DecodeCommand, DecodePath);
	FDecoderArguments DecodeDecoder;
	DecodeDecoder.Add(*DecodeCommand);
	DecodeOrientation.Add(*DecodeCommand, true);
	AddRunOptions(*DecodeCommand, Decode.Run);
	AddForce(*DecodeCommand, bForce);

	FRotateOptions Rotate;
	FOrientationArguments RotateOrientation;
	CLI::App* RotateCommand = App.add_subcommand("rotate", "Rotation of ambisonics of any order, fixed or turning across the file");
	AddInputOutput(*RotateCommand, Rotate.Input, Rotate.Output);
	AddInputFormat(*RotateCommand, Rotate.InputFormat);
	AddOutputFormat(*RotateCommand, Rotate.OutputFormat);
	RotateOrientation.Add(*RotateCommand, true);
	AddRunOptions(*RotateCommand, Rotate.Run);
	AddForce(*RotateCommand, bForce);

	FRenderOptions Render;
	std::string RenderPath = "direct";
	FOrientationArguments RenderOrientation;
	CLI::App* RenderCommand = App.add_subcommand("render", "Encode, then decode in one pass");
	AddInputOutput(*RenderCommand, Render.Input, Render.Output);
	AddOrder(*RenderCommand, Render.Order, 1);
	RenderCommand->add_option("--input-layout", Render.InputLayout,
		"Input speakers (default: the file's channel mask, else the default layout for its channel count)");
	RenderCommand->add_option("--layout", Render.Layout, "Output speakers: a named layout or a layout file")->required();
	AddPath(*RenderCommand, RenderPath);
	FDecoderArguments RenderDecoder;
	RenderDecoder.Add(*RenderCommand);
	RenderOrientation.Add(*RenderCommand, true);
	AddRunOptions(*RenderCommand, Render.Run);
	AddForce(*RenderCommand, bForce);

	FPlotOptions Plot;
	std::string PlotPath = "direct";
	FOrientationArguments PlotOrientation;
	CLI::App* PlotCommand = App.add_subcommand("plot", "Picture of a decoder: speaker gains and energy vector");
	PlotCommand->add_option("-o,--output", Plot.Output, "Picture file, .png or .svg")->required();
	AddForce(*PlotCommand, bForce);
	PlotCommand->add_option("--layout", Plot.Layout, "Output speakers: a named layout or a layout file")->required();
	AddOrder(*PlotCommand, Plot.Order, 1);
	AddPath(*PlotCommand, PlotPath);
	FDecoderArguments PlotDecoder;
	PlotDecoder.Add(*PlotCommand);
	PlotOrientation.Add(*PlotCommand, false);

	FCompareDecodersOptions Compare;
	std::string CompareRegion;
	CLI::App* CompareCommand =
		App.add_subcommand("compare-decoders", "Energy-vector metrics of every decoder design for a layout");
	CompareCommand->add_option("--layout", Compare.Layout, "Speakers: a named layout or a layout file")->required();
	AddOrder(*CompareCommand, Compare.Order, 1);
	CompareCommand->add_option("--region", CompareRegion,
			"Directions judged: sphere, upper-hemisphere or horizon (default: upper-hemisphere when a speaker is "
			"raised, else horizon)")
		->check(CLI::IsMember({"sphere", "upper-hemisphere", "horizon"}));

	FDemoOptions Demo;
	Demo.Directory = "soundfield-demo";
	CLI::App* DemoCommand = App.add_subcommand("demo", "Render the built-in test scene into DIR");
	DemoCommand->add_option("DIR", Demo.Directory, "Folder for the results")->capture_default_str();
	DemoCommand->add_option("--block", Demo.BlockFrames, "Frames per block")->check(CLI::Range(1, 1 << 20));
	DemoCommand->add_flag("-q,--quiet", Demo.bQuiet, "No progress bar");

	FLayoutsOptions Layouts;
	CLI::App* LayoutsCommand = App.add_subcommand("layouts", "List the named speaker layouts");
	LayoutsCommand->add_option("--json", Layouts.JsonDirectory,
		"Write each named layout into DIR as an IEM/SPARTA JSON layout (counter-clockwise azimuths)");

	FBinauralOptions Binaural;
	std::string BinauralDesign;
	CLI::App* BinauralCommand = App.add_subcommand("binaural", "Ambisonics (AmbiX, orders 1 to 5) to headphones");
	AddInputOutput(*BinauralCommand, Binaural.Input, Binaural.Output);
	BinauralCommand->add_option("--sofa", Binaural.Sofa, "HRTFs: a SOFA file")->capture_default_str();
	BinauralCommand->add_option("--order", Binaural.Order, "Order to decode (default: the file's)")->check(CLI::Range(1, 5));
	BinauralCommand->add_option("--design", BinauralDesign, "Decoder design: ls or magls (default: magls)")
		->check(CLI::IsMember({"ls", "magls"}));
	FOrientationArguments BinauralOrientation;
	BinauralOrientation.Add(*BinauralCommand, true);
	AddRunOptions(*BinauralCommand, Binaural.Run);

	FBinauralQualityOptions BinauralQuality;
	CLI::App* BinauralQualityCommand = App.add_subcommand("binaural-quality",
		"Errors of the binaural renderers against the measured HRIRs: a table and a plot");
	BinauralQualityCommand->add_option("--sofa", BinauralQuality.Sofa, "HRTFs: a SOFA file")->capture_default_str();
	BinauralQualityCommand->add_option("--rate", BinauralQuality.SampleRate, "Sample rate")
		->check(CLI::Range(8000, 384000))
		->capture_default_str();
	BinauralQualityCommand->add_option("--stride", BinauralQuality.Stride, "Every n-th measured direction")
		->check(CLI::Range(1, 1000))
		->capture_default_str();
	BinauralQualityCommand->add_option("--table", BinauralQuality.Table, "Markdown file for the table");
	BinauralQualityCommand->add_option("--plot", BinauralQuality.Plot, "Plot of the spectral errors (.png or .svg)");

	// Alone, the program shows what it can do.
	if (argc == 1)
	{
		std::fputs(App.help().c_str(), stdout);
		return 0;
	}

	// A first word that is no option and no command would otherwise be reported as a missing
	// command.
	if (argc > 1 && argv[1][0] != '-' && App.get_subcommands([&](const CLI::App* Command) {
			return Command->get_name() == argv[1];
		}).empty())
	{
		std::string Names;
		for (const CLI::App* Command : App.get_subcommands({}))
		{
			Names += (Names.empty() ? "" : ", ") + Command->get_name();
		}
		std::fprintf(stderr, "soundfield: unknown command '%s' (commands: %s)\n", argv[1], Names.c_str());
		return 2;
	}

	try
	{
		App.parse(argc, argv);
	}
	catch (const CLI::ParseError& Error)
	{
		if (Error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
		{
			return App.exit(Error);
		}
		std::fprintf(stderr, "soundfield: %s\n", Error.what());
		return 2;
	}

	try
	{
		InstallTemporaryFileCleanup();
		for (const std::string* Output : {&Encode.Output, &Pan.Output, &Decode.Output, &Rotate.Output, &Render.Output,
				 &Plot.Output})
		{
			if (*Output == "-")
			{
				KeepStandardOutputForData();
			}
		}
		if (bForce)
		{
			AllowReplacingProtectedOutputs();
		}
		const FHostEngine Host;
		if (*EncodeCommand)
		{
			Encode.Orientation = EncodeOrientation.Path();
			RunEncode(Encode);
		}
		else if (*PanCommand)
		{
			Pan.Direction = MakeDirectionPath(
				PanAzimuth, PanElevation, EndAzimuth.value_or(PanAzimuth), EndElevation.value_or(PanElevation));
			RunPan(Pan);
		}
		else if (*DecodeCommand)
		{
			Decode.Path = *FindDecodePath(DecodePath);
			Decode.Decoder = DecodeDecoder.Choice();
			Decode.Orientation = DecodeOrientation.Path();
			RunDecode(Decode);
		}
		else if (*RotateCommand)
		{
			Rotate.Orientation = RotateOrientation.Path();
			RunRotate(Rotate);
		}
		else if (*RenderCommand)
		{
			Render.Path = *FindDecodePath(RenderPath);
			Render.Decoder = RenderDecoder.Choice();
			Render.Orientation = RenderOrientation.Path();
			RunRender(Render);
		}
		else if (*PlotCommand)
		{
			Plot.Path = *FindDecodePath(PlotPath);
			Plot.Decoder = PlotDecoder.Choice();
			Plot.Orientation = PlotOrientation.Start;
			RunPlot(Plot);
		}
		else if (*BinauralCommand)
		{
			Binaural.Design = FindBinauralDesign(BinauralDesign);
			Binaural.Orientation = BinauralOrientation.Path();
			RunBinaural(Binaural);
		}
		else if (*BinauralQualityCommand)
		{
			RunBinauralQuality(BinauralQuality);
		}
		else if (*CompareCommand)
		{
			for (const EMetricRegion Region : {EMetricRegion::Sphere, EMetricRegion::UpperHemisphere, EMetricRegion::Horizon})
			{
				if (CompareRegion == GetMetricRegionName(Region))
				{
					Compare.Region = Region;
				}
			}
			RunCompareDecoders(Compare);
		}
		else if (*DemoCommand)
		{
			RunDemo(Demo);
		}
		else if (*LayoutsCommand)
		{
			RunLayouts(Layouts);
		}
	}
	catch (const FProgramError& Error)
	{
		std::fprintf(stderr, "soundfield: %s\n", Error.what());
		return 1;
	}
	// What went to standard output (the layouts, the demo's table) must have arrived.
	if (std::fflush(stdout) != 0 || std::ferror(stdout))
	{
		std::fprintf(stderr, "soundfield: cannot write to standard output: %s\n", std::strerror(errno));
		return 1;
	}
	return 0;
}
