/*
 * Plays an ambisonics file or a scene live through JACK. RunPlay opens the input, checks it
 * against the server's rate and period, and builds the chain: samples go from the disk reader
 * through the ring to the renderer, orientations from the OSC thread through the hand-off. It then
 * polls until playback ends and reports from the counters of each part. The order of the locals
 * matters, since they are destroyed in reverse and the threads use objects declared before them.
 */
#include "PlayCommand.h"

#include "AmbisonicsFormat.h"
#include "PeriodShareHistogram.h"
#include "DiskReader.h"
#include "FrameRing.h"
#include "JackClient.h"
#include "LiveInputs.h"
#include "LiveRenderer.h"
#include "LiveSceneMixer.h"
#include "NamedLayouts.h"
#include "OscReceiver.h"
#include "PlayReport.h"
#include "ProgramError.h"
#include "Progress.h"
#include "SafeOutput.h"
#include "SpeakerLayouts.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace
{
	// The longest period the renderer is prepared for: its buffers are this long.
	constexpr int32 MaxPeriodFrames = 8192;
	// How much the ring holds, and how much of it is filled before playback starts.
	constexpr double RingSeconds = 2.0;
	constexpr double PrefillSeconds = 0.5;
	constexpr std::chrono::milliseconds PrefillTimeout{1000};
	constexpr std::chrono::milliseconds StatusInterval{250};
	constexpr std::chrono::milliseconds Poll{10};
	constexpr int32 DefaultSceneOrder = 3;

	// At namespace scope because the signal handler, a lambda without captures, can reach no local
	// state.
	std::atomic<bool> bInterrupted{false};

	// SIGINT stops playback; the main loop sees the flag within one poll.
	class FInterruptScope
	{
	public:
		FInterruptScope()
		{
			// Cleared before the handler is installed, so that an interrupt arriving just
			// afterwards is not wiped out.
			bInterrupted.store(false);
			struct sigaction Action{};
			Action.sa_handler = [](int) { bInterrupted.store(true); };
			sigemptyset(&Action.sa_mask);
			sigaction(SIGINT, &Action, &Previous);
		}
		~FInterruptScope() { sigaction(SIGINT, &Previous, nullptr); }
		FInterruptScope(const FInterruptScope&) = delete;
		FInterruptScope& operator=(const FInterruptScope&) = delete;

	private:
		struct sigaction Previous{};
	};

	// Fills OutPortNames with one name per output, in channel order. The renderer keeps references
	// to Ring and Handoff, so both must outlive it.
	std::unique_ptr<FLiveRenderer> MakeRenderer(const FPlayOptions& Options, int32 Order, int32 SampleRate,
		FFrameRing& Ring, FOrientationHandoff& Handoff, std::vector<std::string>& OutPortNames)
	{
		if (Options.Layout == "binaural")
		{
			if (Options.Decoder.IsDesigned())
			{
				throw FProgramError("--decoder designs a decoder for speakers, not for --layout binaural");
			}
			FBinauralStageOptions Stage;
			Stage.Sofa = Options.Sofa;
			Stage.Order = Order;
			OutPortNames = {"left", "right"};
			return std::make_unique<FLiveRenderer>(Ring, Handoff, Stage, SampleRate, MaxPeriodFrames);
		}
		const FSpeakerLayout Layout = ResolveLayout(Options.Layout);
		for (const FSpeakerPositionInfo& Speaker : Layout.Speakers)
		{
			OutPortNames.push_back(GetChannelName(Speaker.Channel));
		}
		return std::make_unique<FLiveRenderer>(Ring, Handoff,
			std::make_unique<FDecodeStage>(Layout, EDecodePath::Direct, Options.Decoder, Order, SampleRate),
			SoundFieldRendering::NumChannelsOfOrder(Order), MaxPeriodFrames);
	}

	void ConnectOutputs(FJackClient& Client, const std::vector<std::string>& Connect, int32 NumOutputs)
	{
		// "none" and "auto" have their meaning only as the sole entry; in a longer list they are
		// taken as port names. An explicit list must match the number of outputs exactly, while
		// auto may differ: with 8 outputs and 2 playback ports it connects the first two.
		if (Connect.size() == 1 && Connect[0] == "none")
		{
			return;
		}
		const bool bAuto = Connect.size() == 1 && Connect[0] == "auto";
		const std::vector<std::string> Destinations = bAuto ? Client.GetPlaybackPorts() : Connect;
		if (!bAuto && static_cast<int32>(Destinations.size()) != NumOutputs)
		{
			throw FProgramError("--connect names " + std::to_string(Destinations.size()) + " ports for "
				+ std::to_string(NumOutputs) + " output channels");
		}
		// In order, as far as both go: auto leaves extra channels or speakers unconnected.
		for (int32 Index = 0; Index < NumOutputs && Index < static_cast<int32>(Destinations.size()); ++Index)
		{
			Client.Connect(Index, Destinations[static_cast<size_t>(Index)]);
		}
	}

	// What the callback measures, as shares of the period.
	struct FCallbackMeters
	{
		FPeriodShareHistogram Load; // its own duration
		FPeriodShareHistogram TurnWaits; // a head turn's, from its datagram to the period that plays it
	};

	// Serves both the status line and the final summary. During playback the figures are read one
	// after another while the other threads go on counting, so they need not all belong to the
	// same period.
	FPlayReport MakeReport(const FPlayOptions& Options, const FJackClient& Client, const FLiveRenderer& Renderer,
		const FCallbackMeters& Meters, const FOscReceiver* Osc, int64 InputFrames, double Seconds)
	{
		FPlayReport Report;
		Report.Input = Options.Input;
		Report.Output = Options.Layout;
		Report.SampleRate = Client.GetSampleRate();
		Report.PeriodFrames = Client.GetPeriodFrames();
		Report.InputFrames = InputFrames;
		Report.Seconds = Seconds;
		Report.Xruns = Client.GetXruns();
		Report.Counts = Renderer.GetCounts();
		Report.Load = Meters.Load.Summarise();
		Report.TurnWaits = Meters.TurnWaits.Summarise();
		Report.bOsc = Osc != nullptr;
		Vy::Math::TQuat<double> Last;
		if (Osc != nullptr && Osc->GetLastOrientation(Last))
		{
			// Euler() gives (−roll, pitch, yaw) of MakeRotation's quaternions.
			const Vy::Math::TVector<double> Angles = Last.Euler();
			// The subtraction undoes the sign of the roll (an X of -10 becomes 10) and gives +0
			// for a zero angle, where a negation could give -0.
			Report.LastOrientation = FOrientation{Angles.Z, Angles.Y, 0.0 - Angles.X};
		}
		if (Osc != nullptr)
		{
			Report.Osc = Osc->GetCounts();
		}
		return Report;
	}

	void WriteStats(FPendingOutput& Output, const std::string& Json)
	{
		// The size is cast to the signed type so that a failed write (-1) and a short one both
		// compare unequal. Throwing here skips Commit.
		if (write(Output.GetFileDescriptor(), Json.data(), Json.size()) != static_cast<ssize_t>(Json.size()))
		{
			throw FProgramError("cannot write '" + Output.GetPath() + "'");
		}
		Output.Commit();
	}
}

void RunPlay(const FPlayOptions& Options)
{
	// A scene (a .json file) plays its sources through the module's source mixer at Order.
	const bool bScene = std::filesystem::path(Options.Input).extension() == ".json";
	// Declared ahead of the renderer, and so destroyed after it: the scene mixer holds a reference
	// to the scene, not a copy.
	const std::unique_ptr<FScene> Scene = bScene ? std::make_unique<FScene>(ReadSceneFile(Options.Input)) : nullptr;
	std::unique_ptr<FLiveInput> Input;
	// An order of 0 or less means none was asked for: a scene then takes the default, an
	// ambisonics file its own order.
	int32 Order = Options.Order > 0 ? Options.Order : DefaultSceneOrder;
	int32 InputRate = 0;
	int64 InputFrames = 0;
	if (Scene)
	{
		auto Sources = std::make_unique<FSceneSourcesInput>(*Scene);
		InputRate = Sources->GetSampleRate();
		InputFrames = Sources->GetNumFrames();
		Input = std::move(Sources);
	}
	else
	{
		auto Reader = std::make_unique<FAudioFileReader>(Options.Input);
		const FAmbisonicsInputFormat Format = DetectAmbisonicsInput(*Reader, Options.InputFormat);
		if (Format.NumExtraChannels > 0)
		{
			throw FProgramError("'" + Options.Input + "' carries a head-locked pair beside its ambisonics: play takes "
				"ambisonics alone (decode writes it with the pair)");
		}
		Order = Options.Order > 0 ? Options.Order : Format.Order;
		// Only an order above the file's is refused: for a file of order 3, --order 1 passes and
		// --order 5 throws.
		if (Order > Format.Order)
		{
			throw FProgramError("'" + Options.Input + "' is of order " + std::to_string(Format.Order) + ", below --order "
				+ std::to_string(Order));
		}
		InputRate = Reader->GetSampleRate();
		InputFrames = Reader->GetNumFrames();
		Input = std::make_unique<FAmbisonicsFileInput>(std::move(Reader), Format, Order);
	}
	// Made before the client, so that if this fails the run ends before anything has been played.
	std::unique_ptr<FPendingOutput> Stats = Options.Stats.empty() ? nullptr : std::make_unique<FPendingOutput>(Options.Stats);

	FJackClient Client("soundfield");
	const int32 SampleRate = Client.GetSampleRate();
	if (InputRate != SampleRate)
	{
		throw FProgramError("'" + Options.Input + "' is at " + std::to_string(InputRate)
			+ " Hz and the JACK server at " + std::to_string(SampleRate) + " Hz: play does not resample");
	}
	// The renderer's buffers hold MaxPeriodFrames; it answers a longer period with silence, so
	// starting with one would play nothing.
	if (Client.GetPeriodFrames() > MaxPeriodFrames)
	{
		throw FProgramError("the JACK server's period of " + std::to_string(Client.GetPeriodFrames())
			+ " frames is longer than the " + std::to_string(MaxPeriodFrames) + " frames play serves");
	}

	// At 48000 Hz this asks for 96000 frames, of which the prefill below waits for 24000. The
	// channel count has to be read here, before Input is moved into the disk reader.
	FFrameRing Ring(Input->GetNumChannels(), static_cast<int32>(RingSeconds * SampleRate));
	FOrientationHandoff Handoff;
	std::vector<std::string> PortNames;
	const std::unique_ptr<FLiveRenderer> Renderer = MakeRenderer(Options, Order, SampleRate, Ring, Handoff, PortNames);
	if (Scene)
	{
		// Must come before Activate and Start: MixScene allocates and sets up what the callback
		// will read.
		Renderer->MixScene(std::make_unique<FLiveSceneMixer>(*Scene, Order, MaxPeriodFrames, SampleRate));
	}
	// Declared after Handoff, so its destructor joins the OSC thread while the hand-off it
	// publishes to still exists.
	const std::unique_ptr<FOscReceiver> Osc =
		Options.OscPort > 0 ? std::make_unique<FOscReceiver>(Options.OscPort, Handoff) : nullptr;
	FDiskReaderOptions DiskOptions;
	DiskOptions.bLoop = Options.bLoop;
	DiskOptions.PauseAfterBlock = Options.DiskPause;
	FDiskReader Disk(std::move(Input), Ring, DiskOptions);
	// The wait has a timeout, and playback goes on without checking how much arrived.
	Disk.WaitForFrames(static_cast<int32>(PrefillSeconds * SampleRate), PrefillTimeout);

	FCallbackMeters Meters;
	// The callback stops before anything it uses goes, on every way out.
	const struct FDeactivation
	{
		FJackClient& Client;
		// Also runs when connecting the ports throws. On the normal path it follows the explicit
		// Deactivate below, so Deactivate has to bear a second call.
		~FDeactivation() { Client.Deactivate(); }
	} Deactivation{Client};
	// From here the callback may run, but until Start the renderer plays silence and leaves the
	// ring alone, so connecting ports and locking memory cost no input.
	Client.Activate(PortNames, *Renderer, Meters.Load, Meters.TurnWaits);
	ConnectOutputs(Client, Options.Connect, Renderer->GetNumOutputs());
	// Every page the callback may touch stays in memory: under memory pressure the kernel would
	// otherwise drop the program's code and data and the callback would wait on the disk for
	// them. Without the privilege (RLIMIT_MEMLOCK), play goes on unlocked and says so.
	if (mlockall(MCL_CURRENT | MCL_FUTURE) != 0)
	{
		std::fprintf(stderr, "soundfield: note: memory not locked (%s): under memory pressure the callback may wait "
							 "for pages\n",
			std::strerror(errno));
	}
	std::fprintf(stderr, "playing '%s' to %s as JACK client '%s' at %d Hz, %d-frame periods%s\n", Options.Input.c_str(),
		Options.Layout.c_str(), Client.GetName().c_str(), SampleRate, Client.GetPeriodFrames(),
		Osc ? (", OSC on 127.0.0.1:" + std::to_string(Options.OscPort)).c_str() : "");

	// Until here SIGINT keeps the action it had, so an interrupt during setup does not go through
	// the flag.
	const FInterruptScope Interrupt;
	const bool bStatus = !Options.bQuiet && FProgress::IsTerminal();
	const auto Start = std::chrono::steady_clock::now();
	Renderer->Start();
	auto NextStatus = Start;
	const auto Elapsed = [&Start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(); };
	// A Duration of 0 or less sets no limit. The conditions are looked at once per poll, so
	// playback can run past the duration by about 10 ms.
	while (!Renderer->IsFinished() && !Client.IsShutDown() && !bInterrupted.load()
		&& (Options.Duration <= 0.0 || Elapsed() < Options.Duration))
	{
		std::this_thread::sleep_for(Poll);
		if (bStatus && std::chrono::steady_clock::now() >= NextStatus)
		{
			// Steps from the previous due time, not from now, so that polling delays do not add
			// up. After a stall the overdue lines follow one per poll.
			NextStatus += StatusInterval;
			const std::string Line = FormatStatusLine(MakeReport(Options, Client, *Renderer, Meters, Osc.get(), InputFrames, Elapsed()));
			// The carriage return rewrites the same line, and the escape sequence erases what a
			// longer previous line left behind.
			std::fprintf(stderr, "\r%s\033[K", Line.c_str());
		}
	}
	// Stopped first, so that the summary counts every period that was heard.
	Client.Deactivate();
	const FPlayReport Report = MakeReport(Options, Client, *Renderer, Meters, Osc.get(), InputFrames, Elapsed());
	if (bStatus)
	{
		std::fputs("\r\033[K", stderr);
	}
	// The summary goes to stdout and the status line to stderr, so redirecting stdout captures the
	// summary alone.
	std::fputs(FormatSummary(Report).c_str(), stdout);
	if (Stats)
	{
		WriteStats(*Stats, FormatStatsJson(Report));
	}
	// Failures during playback are raised only now, after the summary and statistics are out. If
	// the server stopped and the disk failed too, only the server is reported.
	if (Client.IsShutDown())
	{
		throw FProgramError("the JACK server stopped during playback");
	}
	if (const std::string Error = Disk.GetError(); !Error.empty())
	{
		throw FProgramError(Error);
	}
}
