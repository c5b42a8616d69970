// soundfield: hear and see the SoundFieldRendering module. Loads the module through the host's
// module manager and runs audio files through its encoder, packets, decoder and rotations,
// block by block, as the engine's soundfield pipeline does.
//
// Exit status: 0 on success, 1 when an input is bad or a file cannot be read or written,
// 2 for a command line that cannot be understood.
#include "BinauralCommands.h"
#include "Commands.h"
#include "HostEngine.h"
#include "InterchangeError.h"
#include "MessageQuoting.h"
#include "OptionValues.h"
#include "PlayCommand.h"
#include "ProgramError.h"
#include "SafeOutput.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
	// A validator answers with an empty string when the text is good and with the complaint
	// otherwise; CheckNumberText already follows that convention.
	const CLI::Validator FiniteNumber(
		[](std::string& Text) { return CheckNumberText(Text); }, "NUMBER");

	// ±120 dB: wide enough for any level change, narrow enough that a gain cannot turn audio
	// into infinities.
	const CLI::Validator GainDecibels(
		[](std::string& Text) {
			// The text is checked first because strtod below is called without an end pointer and
			// would quietly turn a word into 0.
			if (std::string Problem = CheckNumberText(Text); !Problem.empty())
			{
				return Problem;
			}
			const double Value = std::strtod(Text.c_str(), nullptr);
			// Written as "inside both limits" so that a NaN, which fails every comparison, is
			// refused. 120 dB is an amplitude factor of a million.
			return Value >= -120.0 && Value <= 120.0 ? std::string() : std::string("must be from -120 to 120 dB");
		},
		"DB");

	// A whole number from Lowest to Highest, said so whatever is wrong with the text.
	CLI::Validator WholeNumber(int32 Lowest, int32 Highest)
	{
		return CLI::Validator(
			[Lowest, Highest](std::string& Text) {
				char* End = nullptr;
				errno = 0;
				const long Value = std::strtol(Text.c_str(), &End, 10);
				// Four things must hold: at least one digit was read, nothing follows the number,
				// it fitted a long, and it lies in the range. With limits 0 and 65535, "3x" stops
				// at the x, "1e3" stops at the e, an empty text reads nothing, and "70000" parses
				// but is too high. errno is cleared beforehand because strtol sets it on overflow
				// but never resets it.
				return End != Text.c_str() && *End == '\0' && errno == 0 && Value >= Lowest && Value <= Highest
					? std::string()
					: "must be a whole number from " + std::to_string(Lowest) + " to " + std::to_string(Highest);
			},
			"INT in [" + std::to_string(Lowest) + " - " + std::to_string(Highest) + "]");
	}

	// --lfe-channel N: for layout files with no low-frequency marker (AmbDec, JSON).
	void AddLfeChannel(CLI::App& Command, int32& LfeChannel)
	{
		Command.add_option("--lfe-channel", LfeChannel,
				"The layout's speaker N (1 up, as the output's channels) is the low-frequency speaker")
			->check(CLI::Range(1, 1024));
	}

	// The parser stores references to the fields of Run, so Run must stay in place until parsing
	// is over; the callers keep it in their shared state. The defaults shown in the help are read
	// from Run at this moment, so any default a command wants to change must be set before this
	// call.
	void AddRunOptions(CLI::App& Command, FRunOptions& Run)
	{
		Command.add_option("--block", Run.BlockFrames, "Frames per block handed to the module")
			->check(CLI::Range(1, 1 << 20))
			->capture_default_str();
		Command.add_option("--bits", Run.Bits, "Output samples: 32 (float), 16 or 24 (integer)")
			->check(CLI::IsMember({16, 24, 32}))
			->capture_default_str();
		Command.add_flag("-q,--quiet", Run.bQuiet, "Warnings and errors only: no progress bar, level table or notes");
		CLI::Option* Gain =
			Command.add_option("--gain", Run.Levels.GainDecibels, "Gain of the output in dB, -120 to 120")->check(GainDecibels);
		// Excluding --gain makes the parser refuse the two together: one sets the level directly,
		// the other derives it from the measured peak.
		Command.add_flag("--normalize", Run.Levels.bNormalize, "Output peak to -1 dBFS (two passes over the input)")
			->excludes(Gain);
		Command.add_flag("--allow-short-input", Run.bAllowShortInput,
			"Accept an input that ends before the frames its header announces (a warning, not an error)");
	}

	// Replacing a read-only output is refused unless forced.
	// For the commands that convolve with HRTFs.
	void AddTail(CLI::App& Command, bool& bTail)
	{
		Command.add_flag("--tail", bTail,
			"Headphones: let the output run on until the filters ring out (default: it ends with the input, "
			"frame for frame)");
	}

	// Every command that offers --force is handed the same bForce, so RunParsedCommand can test
	// one flag without knowing which command was chosen.
	void AddForce(CLI::App& Command, bool& bForce)
	{
		Command.add_flag("--force", bForce, "Replace an output file even when it is read-only");
	}

	// --yaw, --pitch, --roll and, for a turn across the file, --end-yaw, --end-pitch, --end-roll
	// (each end angle defaults to its start angle).
	struct FOrientationArguments
	{
		FOrientation Start;
		// Optional, so that an end angle of 0 that was typed differs from one that was not: --yaw
		// 90 --end-yaw 0 turns back to the front, while --yaw 90 alone stays at 90.
		std::optional<double> EndYaw;
		std::optional<double> EndPitch;
		std::optional<double> EndRoll;

		// With bWithTurn false the end angles are not offered and stay empty. Plot uses this, as
		// it draws a single orientation and reads Start directly.
		void Add(CLI::App& Command, bool bWithTurn)
		{
			Command.add_option("--yaw", Start.Yaw, "Listener yaw in degrees (towards the right)")->check(FiniteNumber);
			Command.add_option("--pitch", Start.Pitch, "Listener pitch in degrees (looking up)")->check(FiniteNumber);
			Command.add_option("--roll", Start.Roll, "Listener roll in degrees (right ear down)")->check(FiniteNumber);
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

	// Lowest is 0 for the commands that can write a plain order-0 bus (encode, pan, scene) and 1
	// for those that always involve a decoder (render, plot, compare-decoders). The upper limit is
	// 5 for all of them.
	void AddOrder(CLI::App& Command, int32& Order, int32 Lowest)
	{
		Command.add_option("--order", Order, "Ambisonic order")->check(WholeNumber(Lowest, 5))->capture_default_str();
	}

	// The two names allowed here are the ones later given to FindDecodePath, whose result is
	// dereferenced without a test. A name added to this list must be known there too.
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

	// Unlike the input format this one is not optional: without the option Format keeps its
	// initial value. The dereference relies on the membership check, which the parser runs before
	// the callback, so a new name must be added to the list and to FindConvention together.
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
		bool bDualBand = false;
		std::optional<double> CrossoverHz;
		std::vector<double> Distances;
		bool bNearField = false;

		void Add(CLI::App& Command)
		{
			Command
				.add_option("--decoder", Method,
					"A decoder designed for the layout: sampling, allrad or epad; or an AmbDec preset (FILE.ambdec) "
					"whose own matrices decode, one band or two")
				->check(CLI::Validator(
					[](std::string& Value) {
						return IsPresetFileName(Value) || CLI::IsMember(GetDecoderMethodNames())(Value).empty()
							? std::string()
							: "'" + Value + "' is neither sampling, allrad, epad nor a .ambdec file";
					},
					"METHOD|FILE.ambdec"));
			Command.add_flag("--dual-band", bDualBand,
				"Two bands: basic weights (the velocity vector) below the crossover, the weighting (max-re) above");
			Command.add_option("--crossover", CrossoverHz,
					"Crossover of the two bands in Hz (default 400, or the preset's own), 20 to 20000")
				->check(CLI::Range(20.0, 20000.0));
			// The delimiter lets one argument carry the list: --distances 1.5,2,2 gives three
			// values. Their number is not compared with the layout here, as the layout is still
			// only a name.
			Command.add_option("--distances", Distances,
				"Each speaker's distance in metres, in layout order (default: the layout file's, else 1): nearer "
				"speakers are delayed and lowered to sound at the farthest one's distance")
				->delimiter(',');
			Command.add_flag("--near-field", bNearField,
				"Near-field compensation for speakers at the farthest speaker's distance (direct path)");
			Command.add_option("--weighting", Weighting,
					"Weights per order of the designed decoder: max-re (default), in-phase, basic, or module (the "
					"module's own rows; alone it means --decoder sampling)")
				->check(CLI::IsMember(GetOrderWeightingNames()));
			Command.add_option("--normalisation", Normalisation,
					"Scale of the designed decoder: energy (default), amplitude or none")
				->check(CLI::IsMember(GetGainNormalisationNames()));
		}

		// Called from a command's Run and not during parsing, so what it throws is caught in
		// RunParsedCommand and ends the program with status 1, not with the 2 of a command line
		// error.
		FDecoderChoice Choice() const
		{
			FDecoderChoice Result = MakeDecoderChoice(Method, Weighting, Normalisation);
			Result.bDualBand = bDualBand;
			Result.CrossoverHz = CrossoverHz;
			Result.Distances = Distances;
			Result.bNearField = bNearField;
			// A crossover needs two bands to act on, from --dual-band or from a preset.
			// --crossover 500 alone throws; with --dual-band, or with a preset file chosen, it
			// passes. CrossoverHz is optional so that a value typed by the user can be told from
			// the default.
			if (CrossoverHz && !bDualBand && Result.PresetFile.empty())
			{
				throw FProgramError("--crossover splits two bands: add --dual-band or a two-band --decoder FILE.ambdec");
			}
			return Result;
		}
	};

	// What decode and render share: --path, the designed decoder's options and the listener's
	// orientation, turning or not.
	struct FDecodeChoiceArguments
	{
		std::string Path = "direct";
		FDecoderArguments Decoder;
		FOrientationArguments Orientation;

		void Add(CLI::App& Command)
		{
			AddPath(Command, Path);
			Decoder.Add(Command);
			Orientation.Add(Command, true);
		}

		// A template because decode and render have unrelated option types; each needs members
		// Path, Decoder and Orientation. It has to run before the command's Run function, which
		// reads only Options. Choice and Path may throw, and then the command does not start.
		template <typename OptionsType>
		void ApplyTo(OptionsType& Options) const
		{
			Options.Path = *FindDecodePath(Path);
			Options.Decoder = Decoder.Choice();
			Options.Orientation = Orientation.Path();
		}
	};

	void AddInputOutput(CLI::App& Command, std::string& Input, std::string& Output)
	{
		Command.add_option("IN", Input, "Input audio file")->required();
		Command.add_option("-o,--output", Output, "Output WAV file, or - for standard output")->required();
	}

	// The metric region named Name (sphere, upper-hemisphere or horizon) into Options; any
	// other name leaves the command to pick one.
	void SetMetricRegion(const std::string& Name, FCompareDecodersOptions& Options)
	{
		for (const EMetricRegion Region : {EMetricRegion::Sphere, EMetricRegion::UpperHemisphere, EMetricRegion::Horizon})
		{
			if (Name == GetMetricRegionName(Region))
			{
				Options.Region = Region;
			}
		}
	}

	// A subcommand of the program and what runs it once the command line is parsed. The
	// options the parser fills live in state the run shares.
	struct FCommand
	{
		// Points to a subcommand that the CLI::App owns, so an FCommand must not be used after
		// that App is gone. After parsing, it converts to true if the user chose this command.
		CLI::App* Parsed = nullptr;
		// Holds a shared pointer to the command's state. That copy is what keeps the parser's
		// references and the Output pointer below valid after the Add function has returned.
		std::function<void()> Run;
		// Points into the state that Run keeps alive; its text is meaningful only after parsing.
		// RunParsedCommand compares it with "-" to learn whether the audio goes to standard
		// output. Null for commands without a single main output.
		const std::string* Output = nullptr; // the output file of a command that writes one
	};

	// encode: speaker audio to ambisonics.
	FCommand AddEncodeCommand(CLI::App& App, bool& bForce)
	{
		struct FState
		{
			FEncodeOptions Options;
			FOrientationArguments Orientation;
		};
		const auto State = std::make_shared<FState>();
		CLI::App* Command = App.add_subcommand("encode", "Speaker audio to ambisonics (ACN/SN3D)");
		AddInputOutput(*Command, State->Options.Input, State->Options.Output);
		AddOrder(*Command, State->Options.Order, 0);
		AddOutputFormat(*Command, State->Options.OutputFormat);
		Command->add_option("--layout", State->Options.Layout,
			"Input speakers: a named layout or a layout file (default: the file's channel mask, else the default "
			"layout for its channel count)");
		State->Orientation.Add(*Command, true);
		AddRunOptions(*Command, State->Options.Run);
		AddForce(*Command, bForce);
		return {Command,
			[State] {
				// The angles are combined here because the end angles depend on the start angles,
				// whose options may come later on the command line.
				State->Options.Orientation = State->Orientation.Path();
				RunEncode(State->Options);
			},
			&State->Options.Output};
	}

	// pan: a mono source into a soundfield, still or sweeping.
	FCommand AddPanCommand(CLI::App& App, bool& bForce)
	{
		struct FState
		{
			FPanOptions Options;
			// Kept outside Options because the direction is one path made of four numbers, two of
			// which may be absent; it is assembled when the command runs.
			double Azimuth = 0.0;
			double Elevation = 0.0;
			std::optional<double> EndAzimuth;
			std::optional<double> EndElevation;
		};
		const auto State = std::make_shared<FState>();
		CLI::App* Command = App.add_subcommand("pan", "A mono source placed into a soundfield");
		AddInputOutput(*Command, State->Options.Input, State->Options.Output);
		AddOrder(*Command, State->Options.Order, 0);
		AddOutputFormat(*Command, State->Options.OutputFormat);
		Command->add_option("--azimuth", State->Azimuth, "Degrees clockwise from ahead")
			->check(FiniteNumber)
			->capture_default_str();
		// Both checks must pass. Elevation is held to straight down and straight up, while azimuth
		// has no range, so a value such as 370 reaches MakeDirectionPath as typed.
		Command->add_option("--elevation", State->Elevation, "Degrees up")
			->check(FiniteNumber)
			->check(CLI::Range(-90.0, 90.0))
			->capture_default_str();
		Command->add_option("--end-azimuth", State->EndAzimuth, "Azimuth at the end of the file (a sweep)")->check(FiniteNumber);
		Command->add_option("--end-elevation", State->EndElevation, "Elevation at the end of the file")
			->check(FiniteNumber)
			->check(CLI::Range(-90.0, 90.0));
		AddRunOptions(*Command, State->Options.Run);
		AddForce(*Command, bForce);
		return {Command,
			[State] {
				// A missing end value repeats the start, so the source stands still on that axis.
				// With --azimuth 0 --elevation 20 --end-azimuth 90 it moves from (0, 20) to (90,
				// 20).
				State->Options.Direction = MakeDirectionPath(State->Azimuth, State->Elevation,
					State->EndAzimuth.value_or(State->Azimuth), State->EndElevation.value_or(State->Elevation));
				RunPan(State->Options);
			},
			&State->Options.Output};
	}

	// decode: ambisonics to speakers.
	FCommand AddDecodeCommand(CLI::App& App, bool& bForce)
	{
		struct FState
		{
			FDecodeOptions Options;
			FDecodeChoiceArguments Choice;
		};
		const auto State = std::make_shared<FState>();
		CLI::App* Command = App.add_subcommand("decode", "Ambisonics (order from the channel count) to speakers");
		AddInputOutput(*Command, State->Options.Input, State->Options.Output);
		// Not marked as required, unlike in render, since a preset given with --decoder can supply
		// the speakers. Whether either was given is not checked in this function.
		Command->add_option("--layout", State->Options.Layout,
			"Output speakers: a named layout or a layout file (default with --decoder FILE.ambdec: that file's)");
		AddInputFormat(*Command, State->Options.InputFormat);
		AddLfeChannel(*Command, State->Options.LfeChannel);
		State->Choice.Add(*Command);
		Command->add_flag("--loudness", State->Options.bLoudness,
			"Measure the output's integrated loudness (EBU R128) for the level table");
		AddRunOptions(*Command, State->Options.Run);
		AddForce(*Command, bForce);
		return {Command,
			[State] {
				State->Choice.ApplyTo(State->Options);
				RunDecode(State->Options);
			},
			&State->Options.Output};
	}

	// rotate: ambisonics of any order, fixed or turning.
	FCommand AddRotateCommand(CLI::App& App, bool& bForce)
	{
		struct FState
		{
			FRotateOptions Options;
			FOrientationArguments Orientation;
		};
		const auto State = std::make_shared<FState>();
		CLI::App* Command = App.add_subcommand("rotate", "Rotation of ambisonics of any order, fixed or turning across the file");
		AddInputOutput(*Command, State->Options.Input, State->Options.Output);
		AddInputFormat(*Command, State->Options.InputFormat);
		AddOutputFormat(*Command, State->Options.OutputFormat);
		State->Orientation.Add(*Command, true);
		AddRunOptions(*Command, State->Options.Run);
		AddForce(*Command, bForce);
		// The lambda may change State->Options although State is const: only the pointer is
		// constant, not what it points to.
		return {Command,
			[State] {
				State->Options.Orientation = State->Orientation.Path();
				RunRotate(State->Options);
			},
			&State->Options.Output};
	}

	// render: encode, then decode in one pass.
	FCommand AddRenderCommand(CLI::App& App, bool& bForce)
	{
		struct FState
		{
			FRenderOptions Options;
			FDecodeChoiceArguments Choice;
			// Held as text and translated when the command runs. The initial value matters, as it
			// is what applies when --lfe is absent.
			std::string Lfe = "mix";
		};
		const auto State = std::make_shared<FState>();
		CLI::App* Command = App.add_subcommand("render", "Encode, then decode in one pass");
		AddInputOutput(*Command, State->Options.Input, State->Options.Output);
		AddOrder(*Command, State->Options.Order, 1);
		Command->add_option("--input-layout", State->Options.InputLayout,
			"Input speakers (default: the file's channel mask, else the default layout for its channel count)");
		Command
			->add_option("--layout", State->Options.Layout,
				"Output speakers: a named layout or a layout file, or binaural for headphones")
			->required();
		AddLfeChannel(*Command, State->Options.LfeChannel);
		Command
			->add_option("--lfe", State->Lfe,
				"With --layout binaural: mix (the default: LFE at -3 dB into each ear) or drop")
			->check(CLI::IsMember({"mix", "drop"}));
		State->Choice.Add(*Command);
		AddRunOptions(*Command, State->Options.Run);
		AddTail(*Command, State->Options.Run.bTail);
		AddForce(*Command, bForce);
		return {Command,
			[State] {
				State->Choice.ApplyTo(State->Options);
				// Only "drop" is tested; the membership check leaves "mix" as the one other
				// possibility. The setting is filled in for every layout, not just binaural, and
				// it is up to RunRender to use it.
				State->Options.HeadphoneLowFrequency =
					State->Lfe == "drop" ? EHeadphoneLowFrequency::Drop : EHeadphoneLowFrequency::Mix;
				RunRender(State->Options);
			},
			&State->Options.Output};
	}

	// scene: moving point sources into one bus, written as AmbiX or decoded.
	FCommand AddSceneCommand(CLI::App& App, bool& bForce)
	{
		struct FState
		{
			FSceneOptions Options;
			// Only the decoder's options are taken, not FDecodeChoiceArguments: scene offers
			// neither a decode path nor a listener orientation.
			FDecoderArguments Decoder;
		};
		const auto State = std::make_shared<FState>();
		CLI::App* Command = App.add_subcommand("scene", "Moving point sources from a scene file into ambisonics, or decoded");
		Command->add_option("SCENE", State->Options.Scene, "Scene file (JSON: sources, their files and paths)")->required();
		Command->add_option("-o,--output", State->Options.Output, "Output WAV file, or - for standard output")->required();
		AddOrder(*Command, State->Options.Order, 0);
		Command->add_option("--layout", State->Options.Layout,
			"Decode to these speakers (a named layout or a layout file), or binaural for headphones; without it the "
			"AmbiX bus is written");
		AddLfeChannel(*Command, State->Options.LfeChannel);
		State->Decoder.Add(*Command);
		AddRunOptions(*Command, State->Options.Run);
		AddTail(*Command, State->Options.Run.bTail);
		AddForce(*Command, bForce);
		return {Command,
			[State] {
				State->Options.Decoder = State->Decoder.Choice();
				RunScene(State->Options);
			},
			&State->Options.Output};
	}

	// plot: a picture of a decoder.
	FCommand AddPlotCommand(CLI::App& App, bool& bForce)
	{
		struct FState
		{
			FPlotOptions Options;
			std::string Path = "direct";
			FDecoderArguments Decoder;
			FOrientationArguments Orientation;
		};
		const auto State = std::make_shared<FState>();
		CLI::App* Command = App.add_subcommand("plot", "Picture of a decoder: speaker gains and energy vector");
		Command->add_option("-o,--output", State->Options.Output, "Picture file, .png or .svg")->required();
		AddForce(*Command, bForce);
		Command->add_option("--layout", State->Options.Layout, "Output speakers: a named layout or a layout file")->required();
		AddOrder(*Command, State->Options.Order, 1);
		AddPath(*Command, State->Path);
		AddLfeChannel(*Command, State->Options.LfeChannel);
		State->Decoder.Add(*Command);
		State->Orientation.Add(*Command, false);
		return {Command,
			[State] {
				State->Options.Path = *FindDecodePath(State->Path);
				State->Options.Decoder = State->Decoder.Choice();
				// Start is used as it is, not through Path, which makes a start and an end; so
				// these angles are passed on without the reduction Path applies.
				State->Options.Orientation = State->Orientation.Start;
				RunPlot(State->Options);
			},
			&State->Options.Output};
	}

	// compare-decoders: the metrics of every decoder design for a layout.
	FCommand AddCompareDecodersCommand(CLI::App& App)
	{
		struct FState
		{
			FCompareDecodersOptions Options;
			std::string Region;
		};
		const auto State = std::make_shared<FState>();
		CLI::App* Command =
			App.add_subcommand("compare-decoders", "Energy-vector metrics of every decoder design for a layout");
		Command->add_option("--layout", State->Options.Layout, "Speakers: a named layout or a layout file")->required();
		AddLfeChannel(*Command, State->Options.LfeChannel);
		AddOrder(*Command, State->Options.Order, 1);
		Command->add_option("--region", State->Region,
				"Directions judged: sphere, upper-hemisphere or horizon (default: upper-hemisphere when a speaker is "
				"raised, else horizon)")
			->check(CLI::IsMember({"sphere", "upper-hemisphere", "horizon"}));
		// No Output is given, so the pointer stays null and the test for "-" passes this command
		// by.
		return {Command,
			[State] {
				SetMetricRegion(State->Region, State->Options);
				RunCompareDecoders(State->Options);
			}};
	}

	// demo: the built-in scene through every stage.
	FCommand AddDemoCommand(CLI::App& App)
	{
		struct FState
		{
			FDemoOptions Options;
		};
		const auto State = std::make_shared<FState>();
		// Must come before the option below is added: capture_default_str copies the value at that
		// moment into the help, and a later assignment would leave the help showing the old one.
		State->Options.Directory = "soundfield-demo";
		CLI::App* Command = App.add_subcommand("demo", "Render the built-in test scene into DIR");
		Command->add_option("DIR", State->Options.Directory, "Folder for the results")->capture_default_str();
		Command->add_option("--block", State->Options.BlockFrames, "Frames per block")->check(CLI::Range(1, 1 << 20));
		Command->add_flag("-q,--quiet", State->Options.bQuiet, "No progress bar");
		return {Command,
			[State] {
				RunDemo(State->Options);
			}};
	}

	// layouts: the named speaker layouts.
	FCommand AddLayoutsCommand(CLI::App& App, bool& bForce)
	{
		struct FState
		{
			FLayoutsOptions Options;
		};
		const auto State = std::make_shared<FState>();
		CLI::App* Command = App.add_subcommand("layouts", "List the named speaker layouts");
		Command->add_option("--json", State->Options.JsonDirectory,
			"Write each named layout into DIR as an IEM/SPARTA JSON layout (counter-clockwise azimuths)");
		AddForce(*Command, bForce);
		return {Command,
			[State] {
				RunLayouts(State->Options);
			}};
	}

	// binaural: ambisonics to headphones.
	FCommand AddBinauralCommand(CLI::App& App, bool& bForce)
	{
		struct FState
		{
			FBinauralOptions Options;
			std::string Design;
			FOrientationArguments Orientation;
		};
		const auto State = std::make_shared<FState>();
		CLI::App* Command = App.add_subcommand("binaural", "Ambisonics (orders 1 to 5) to headphones");
		AddInputOutput(*Command, State->Options.Input, State->Options.Output);
		AddInputFormat(*Command, State->Options.InputFormat);
		Command->add_option("--sofa", State->Options.Sofa, "HRTFs: a SOFA file")->capture_default_str();
		// The range applies only to a typed value. The stored default is never checked, and it is
		// described in words in the help instead of being captured as a number.
		Command->add_option("--order", State->Options.Order, "Order to decode (default: the file's)")->check(CLI::Range(1, 5));
		Command->add_option("--design", State->Design, "Decoder design: ls or magls (default: magls)")
			->check(CLI::IsMember({"ls", "magls"}));
		State->Orientation.Add(*Command, true);
		AddRunOptions(*Command, State->Options.Run);
		AddTail(*Command, State->Options.Run.bTail);
		AddForce(*Command, bForce);
		return {Command,
			[State] {
				State->Options.Design = FindBinauralDesign(State->Design);
				State->Options.Orientation = State->Orientation.Path();
				RunBinaural(State->Options);
			},
			&State->Options.Output};
	}

	// binaural-quality: the binaural renderers against the measured HRIRs.
	FCommand AddBinauralQualityCommand(CLI::App& App, bool& bForce)
	{
		struct FState
		{
			FBinauralQualityOptions Options;
		};
		const auto State = std::make_shared<FState>();
		CLI::App* Command = App.add_subcommand("binaural-quality",
			"Errors of the binaural renderers against the measured HRIRs: a table and a plot");
		Command->add_option("--sofa", State->Options.Sofa, "HRTFs: a SOFA file")->capture_default_str();
		Command->add_option("--rate", State->Options.SampleRate, "Sample rate")
			->check(CLI::Range(8000, 384000))
			->capture_default_str();
		Command->add_option("--stride", State->Options.Stride, "Every n-th measured direction")
			->check(CLI::Range(1, 1000))
			->capture_default_str();
		// Both files are optional and neither is registered as the command's Output, so a "-" here
		// does not reserve standard output for data.
		Command->add_option("--table", State->Options.Table, "Markdown file for the table");
		Command->add_option("--plot", State->Options.Plot, "Plot of the spectral errors (.png or .svg)");
		AddForce(*Command, bForce);
		return {Command,
			[State] {
				RunBinauralQuality(State->Options);
			}};
	}

	// play: live through a JACK server, the head tracked over OSC.
	FCommand AddPlayCommand(CLI::App& App)
	{
		struct FState
		{
			FPlayOptions Options;
			FDecoderArguments Decoder;
			// The parser fills a plain integer, which is turned into a chrono duration just before
			// the run.
			int32 DiskPauseMilliseconds = 0;
		};
		const auto State = std::make_shared<FState>();
		CLI::App* Command =
			App.add_subcommand("play", "Ambisonics or a scene live through a JACK server, head-tracked over OSC");
		Command->add_option("IN", State->Options.Input, "Input ambisonics file, or a scene file (.json)")->required();
		Command->add_option("--layout", State->Options.Layout,
				"Output: a named layout, a layout file, or binaural (headphones)")
			->required();
		// 0 cannot be typed, so an Order of 0 always means that the option was absent and the
		// input decides. The help has to say so in words, as a captured default would show the 0.
		Command->add_option("--order", State->Options.Order, "Order to play (default: the file's; 3 for a scene)")
			->check(WholeNumber(1, 5));
		AddInputFormat(*Command, State->Options.InputFormat);
		State->Decoder.Add(*Command);
		Command->add_option("--sofa", State->Options.Sofa, "HRTFs for binaural: a SOFA file")->capture_default_str();
		// Here 0 is a legal value, the switch that turns OSC off, so the range starts at 0 and not
		// at 1.
		Command->add_option("--osc-port", State->Options.OscPort, "UDP port on 127.0.0.1 for head-tracker OSC; 0: none")
			->check(WholeNumber(0, 65535))
			->capture_default_str();
		// A list that starts as the single word "auto"; values on the command line replace it.
		// Matching the number of ports to the output channels is left to RunPlay.
		Command->add_option("--connect", State->Options.Connect,
				"auto (the system's playback ports in order), none, or one JACK port per output channel")
			->capture_default_str();
		// PositiveNumber refuses 0, which keeps the stored 0.0 free to mean "until the input
		// ends".
		Command->add_option("--duration", State->Options.Duration, "Seconds to play (default: until the file ends)")
			->check(FiniteNumber)
			->check(CLI::PositiveNumber);
		Command->add_flag("--loop", State->Options.bLoop, "Play the file again and again (until --duration or Ctrl-C)");
		Command->add_option("--stats", State->Options.Stats, "JSON file for the summary");
		Command->add_flag("-q,--quiet", State->Options.bQuiet, "No status line");
		// A slow disk, for the tests of the ring's underruns; not in the help.
		Command->add_option("--disk-pause-ms", State->DiskPauseMilliseconds)->check(WholeNumber(0, 10000))->group("");
		return {Command,
			[State] {
				State->Options.Decoder = State->Decoder.Choice();
				State->Options.DiskPause = std::chrono::milliseconds(State->DiskPauseMilliseconds);
				RunPlay(State->Options);
			}};
	}

	// Every subcommand, in the order the help lists them. bForce collects --force.
	std::vector<FCommand> AddCommands(CLI::App& App, bool& bForce)
	{
		std::vector<FCommand> Commands;
		Commands.push_back(AddEncodeCommand(App, bForce));
		Commands.push_back(AddPanCommand(App, bForce));
		Commands.push_back(AddDecodeCommand(App, bForce));
		Commands.push_back(AddRotateCommand(App, bForce));
		Commands.push_back(AddRenderCommand(App, bForce));
		Commands.push_back(AddSceneCommand(App, bForce));
		Commands.push_back(AddPlotCommand(App, bForce));
		Commands.push_back(AddCompareDecodersCommand(App));
		Commands.push_back(AddDemoCommand(App));
		Commands.push_back(AddLayoutsCommand(App, bForce));
		Commands.push_back(AddBinauralCommand(App, bForce));
		Commands.push_back(AddBinauralQualityCommand(App, bForce));
		Commands.push_back(AddPlayCommand(App));
		return Commands;
	}

	// A first word that is no option and no command would otherwise be reported as a missing
	// command: reports it with the command list and says whether it did.
	// Every message is one line of bounded length, whatever a library or an argument put in it.
	void PrintError(const std::string& Message)
	{
		// The message is shortened before newlines become spaces, so one call prints one line. It
		// is then passed as an argument to "%s" and not as the format, so a percent sign in a file
		// name is printed as it stands.
		std::string Line = QuoteForMessage(Message, "", 2 * MaxQuotedNameBytes);
		std::replace(Line.begin(), Line.end(), '\n', ' ');
		std::fprintf(stderr, "soundfield: %s\n", Line.c_str());
	}

	// Any other exception, from the standard library or a library the program uses, ends the
	// run in one line too; it was caught where the unwinding has removed the temporary files.
	int ReportUnexpectedException()
	{
		try
		{
			throw;
		}
		catch (const std::bad_alloc&)
		{
			// This handler and the next must stay above the one for std::exception, their base
			// class, which would otherwise take both. The result is 1 whatever was caught.
			PrintError("out of memory: the run needs more memory than the system gives it");
		}
		catch (const std::length_error& Error)
		{
			PrintError(std::string("a size too large to hold (") + Error.what() + ")");
		}
		catch (const std::exception& Error)
		{
			PrintError(std::string("unexpected error: ") + Error.what());
		}
		catch (...)
		{
			PrintError("an unexpected error ended the run");
		}
		return 1;
	}

	bool ReportUnknownCommand(const CLI::App& App, int argc, char** argv)
	{
		// An option, such as --help, and a known command are left to the parser; only the first
		// word is examined. For "soundfield decod in.wav" no subcommand is named decod, so the
		// list is printed and the caller exits with 2.
		if (argc < 2 || argv[1][0] == '-'
			|| !App.get_subcommands([&](const CLI::App* Command) { return Command->get_name() == argv[1]; }).empty())
		{
			return false;
		}
		std::string Names;
		// An empty filter returns every registered subcommand; the call without an argument would
		// return only the parsed ones, of which there are none yet.
		for (const CLI::App* Command : App.get_subcommands({}))
		{
			Names += (Names.empty() ? "" : ", ") + Command->get_name();
		}
		PrintError("unknown command " + QuoteForMessage(argv[1]) + " (commands: " + Names + ")");
		return true;
	}

	// Parses the command line; the exit status when it asked for help (0) or cannot be
	// understood (2), nothing when a command is to run.
	std::optional<int> ParseCommandLine(CLI::App& App, int argc, char** argv)
	{
		try
		{
			App.parse(argc, argv);
		}
		catch (const CLI::ParseError& Error)
		{
			// The parser throws for a help request as well as for an error, and only the exit code
			// tells them apart.
			if (Error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
			{
				// Prints the requested help text and returns 0.
				return App.exit(Error);
			}
			PrintError(Error.what());
			// The parser has a different code for each kind of mistake; all are reduced to the
			// single status 2.
			return 2;
		}
		return std::nullopt;
	}

	// Runs the parsed command with the module loaded; 1 when it fails.
	int RunParsedCommand(const std::vector<FCommand>& Commands, bool bForce)
	{
		try
		{
			// Done before any command starts, so that it is in place when the first output is
			// opened.
			InstallTemporaryFileCleanup();
			for (const FCommand& Command : Commands)
			{
				if (Command.Output != nullptr && *Command.Output == "-")
				{
					// Must happen before the host engine is created and the command runs, so that
					// text from either cannot get into the audio stream. The loop covers every
					// command, parsed or not, because it needs only the output name.
					KeepStandardOutputForData();
				}
			}
			if (bForce)
			{
				AllowReplacingProtectedOutputs();
			}
			// Lives for the rest of the try block, so the module stays loaded while the command
			// runs. If the command throws, it is destroyed before the handler prints the message.
			const FHostEngine Host;
			for (const FCommand& Command : Commands)
			{
				if (*Command.Parsed)
				{
					Command.Run();
					// The parser requires exactly one subcommand, so nothing further in the list
					// can be due.
					break;
				}
			}
		}
		catch (const FProgramError& Error)
		{
			// These two exception types carry a message already written for the user, so it is
			// printed without the "unexpected error" prefix that other exceptions receive.
			PrintError(Error.what());
			return 1;
		}
		catch (const FInterchangeError& Error)
		{
			PrintError(Error.what());
			return 1;
		}
		catch (...)
		{
			return ReportUnexpectedException();
		}
		// What went to standard output (the layouts, the demo's table) must have arrived.
		if (std::fflush(stdout) != 0 || std::ferror(stdout))
		{
			// fflush shows a failure of the last buffered bytes, for example on a full disk, and
			// ferror one from an earlier write. Either makes the status 1 even though the command
			// itself finished.
			std::fprintf(stderr, "soundfield: cannot write to standard output: %s\n", std::strerror(errno));
			return 1;
		}
		return 0;
	}
}

// The command line parsed and the command run; the exit status.
static int RunCommandLine(int argc, char** argv)
{
	CLI::App App{"soundfield: encode, pan, decode, rotate and render ambisonics with the SoundFieldRendering "
				 "module, picture its decoders, or run the demo.",
		"soundfield"};
	// Exactly one subcommand per run, which RunParsedCommand relies on. It also makes an empty
	// command line an error, so that case is dealt with before parsing.
	App.require_subcommand(1);
	App.set_help_all_flag("--help-all", "Help for every subcommand");
	// Declared before Commands and in this scope because the parser writes to it through a
	// reference long after AddCommands has returned.
	bool bForce = false;
	const std::vector<FCommand> Commands = AddCommands(App, bForce);

	// Alone, the program shows what it can do.
	if (argc == 1)
	{
		// The commands have to be registered by now, or the help would list none.
		std::fputs(App.help().c_str(), stdout);
		return 0;
	}
	// Comes before the parse, which would describe the mistake less clearly.
	if (ReportUnknownCommand(App, argc, argv))
	{
		return 2;
	}
	// The test asks whether a status exists, not whether it is nonzero: help gives a status of 0,
	// which must still end the program here.
	if (const std::optional<int> Status = ParseCommandLine(App, argc, argv))
	{
		return *Status;
	}
	return RunParsedCommand(Commands, bForce);
}

// Catches what is thrown outside RunParsedCommand's own handlers, such as while the options are
// being registered, so that this too ends in one line and status 1 and not in a call to terminate.
int main(int argc, char** argv)
{
	try
	{
		return RunCommandLine(argc, argv);
	}
	catch (...)
	{
		return ReportUnexpectedException();
	}
}
