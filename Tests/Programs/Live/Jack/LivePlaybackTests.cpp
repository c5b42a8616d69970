// play against a JACK server of the test's own on the dummy back-end: what reaches a recording
// client equals the offline render of the same file, head turns over OSC are heard within two
// periods of their message and then equal the turned render, and every failure is one line.
#include "AmbisonicsFormat.h"
#include "JackTestServer.h"
#include "ProgramTestSupport.h"
#include "RandomSamples.h"

#include <gtest/gtest.h>
#include <lo/lo.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{
	using namespace ProgramTest;
	using LiveTest::PeriodFrames;
	using SoundFieldRendering::NumChannelsOfOrder;

	// The binaural renderer's latency (one 256-frame partition) and its filters' length.
	constexpr long BinauralLatency = 256;
	constexpr long BinauralFilterFrames = 1024;

	void WriteNoise(const std::filesystem::path& Path, int NumChannels, int NumFrames, unsigned Seed)
	{
		std::vector<float> Samples = TestSupport::RandomSamples(static_cast<size_t>(NumChannels * NumFrames), Seed);
		for (float& Sample : Samples)
		{
			Sample *= 0.25f;
		}
		WriteAudio(Path, FAudio{NumChannels, LiveTest::SampleRate, 0, Samples, {}});
	}

	// A UDP port of 127.0.0.1 that was free a moment ago.
	int FreeUdpPort()
	{
		const int Socket = socket(AF_INET, SOCK_DGRAM, 0);
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address));
		socklen_t Length = sizeof(Address);
		getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length);
		close(Socket);
		return ntohs(Address.sin_port);
	}

	long FirstSoundingFrame(const std::vector<float>& Frames, int NumChannels)
	{
		for (size_t Sample = 0; Sample < Frames.size(); ++Sample)
		{
			if (Frames[Sample] != 0.0f)
			{
				return static_cast<long>(Sample) / NumChannels;
			}
		}
		return -1;
	}

	// Frames [First, Last) of Reference against the capture shifted by Offset: how many differ
	// in any bit, and the first that does.
	struct FMismatch
	{
		long Count = 0;
		long First = -1;
	};

	FMismatch Compare(const std::vector<float>& Capture, long Offset, const FAudio& Reference, long First, long Last)
	{
		FMismatch Result;
		const int NumChannels = Reference.NumChannels;
		for (long Frame = First; Frame < Last; ++Frame)
		{
			const size_t At = static_cast<size_t>((Frame + Offset) * NumChannels);
			const bool bSame = At + NumChannels <= Capture.size()
				&& std::memcmp(&Capture[At], &Reference.Samples[static_cast<size_t>(Frame * NumChannels)],
					   sizeof(float) * NumChannels)
					== 0;
			if (!bSame)
			{
				Result.First = Result.Count == 0 ? Frame : Result.First;
				++Result.Count;
			}
		}
		return Result;
	}

	class LivePlayback : public FProgramTest
	{
	protected:
		void SetUp() override
		{
			FProgramTest::SetUp();
			ASSERT_TRUE(Server.IsRunning()) << "jackd (Debian jackd2) did not start on the dummy back-end";
		}

		// What one run of play gave.
		struct FLiveRun
		{
			FRunResult Played;
			std::vector<float> Capture; // interleaved, NumOutputs per frame
			nlohmann::json Stats;
			bool bDuring = true; // what During returned
		};

		// Runs play with Arguments (after "play"), its outputs connected to a recorder of
		// NumOutputs ports, and During(Recorder) on this thread while it plays. A run in which
		// the server reported an xrun (the dummy driver's period missed, on a loaded machine)
		// cannot be compared frame for frame: it is run again, three times at most.
		FLiveRun PlayAndRecord(std::vector<std::string> Arguments, int NumOutputs,
			const std::function<bool(const LiveTest::FJackRecorder&)>& During = nullptr)
		{
			FLiveRun Run;
			for (int Attempt = 0; Attempt < 3; ++Attempt)
			{
				LiveTest::FJackRecorder Recorder(Server, NumOutputs, 8.0);
				EXPECT_TRUE(Recorder.IsOpen());
				std::vector<std::string> Full{"play"};
				Full.insert(Full.end(), Arguments.begin(), Arguments.end());
				Full.insert(Full.end(), {"--quiet", "--stats", "stats.json", "--connect"});
				for (const std::string& Port : Recorder.GetPortNames())
				{
					Full.push_back(Port);
				}
				FRunLimits Limits;
				Limits.Environment = {Server.GetEnvironment()};
				std::future<FRunResult> Play =
					std::async(std::launch::async, [this, Full, Limits] { return this->Run(Full, Limits); });
				Run.bDuring = During ? During(Recorder) : true;
				Run.Played = Play.get();
				Run.Capture = Recorder.Stop();
				Run.Stats = Run.Played.ExitCode == 0 ? nlohmann::json::parse(ReadBytes(Path("stats.json"))) : nlohmann::json();
				if (Run.Played.ExitCode != 0 || Run.Stats["xruns"] == 0)
				{
					break;
				}
				std::printf("play saw %d xruns; running it again\n", Run.Stats["xruns"].get<int>());
			}
			return Run;
		}

		// The offline render of In: decode to Layout or binaural at Order, with --yaw when given.
		FAudio RenderOffline(const std::string& In, const std::string& Layout, int Order, const std::string& Yaw = "0")
		{
			const std::string Out = "offline-" + Layout + "-" + Yaw + ".wav";
			if (Layout == "binaural")
			{
				RunOk({"binaural", In, "-o", Out, "--order", std::to_string(Order), "--yaw", Yaw, "--quiet"});
			}
			else
			{
				RunOk({"decode", In, "-o", Out, "--layout", Layout, "--yaw", Yaw, "--quiet"});
			}
			return ReadAudio(Path(Out));
		}

		LiveTest::FJackTestServer Server;
	};

	struct FPlayCase
	{
		const char* Layout;
		int Order;
		int NumOutputs;
	};

	void PrintTo(const FPlayCase& Case, std::ostream* Out)
	{
		*Out << Case.Layout << " at order " << Case.Order;
	}

	class LivePlaybackCases : public LivePlayback, public ::testing::WithParamInterface<FPlayCase>
	{
	};

	// With no head movement the capture is the offline render, bit for bit, once the start is
	// aligned (the binaural latency falls before the aligned start).
	TEST_P(LivePlaybackCases, CaptureEqualsTheOfflineRender)
	{
		const FPlayCase Case = GetParam();
		WriteNoise(Path("in.wav"), NumChannelsOfOrder(Case.Order), 24000, 5u + Case.Order);
		const FAudio Reference = RenderOffline("in.wav", Case.Layout, Case.Order);
		const FLiveRun Run = PlayAndRecord({"in.wav", "--layout", Case.Layout, "--osc-port", "0"}, Case.NumOutputs);
		ASSERT_EQ(Run.Played.ExitCode, 0) << Run.Played.Err;
		const std::vector<float>& Capture = Run.Capture;

		const long Start = FirstSoundingFrame(Capture, Case.NumOutputs);
		const long ReferenceStart = FirstSoundingFrame(Reference.Samples, Case.NumOutputs);
		ASSERT_GE(Start, ReferenceStart) << "nothing was heard";
		const long Offset = Start - ReferenceStart;
		const FMismatch Mismatch = Compare(Capture, Offset, Reference, 0, Reference.NumFrames());
		EXPECT_EQ(Mismatch.Count, 0) << "first differing frame " << Mismatch.First << " of " << Reference.NumFrames();
		// Playback starts on a period's first frame.
		EXPECT_EQ((Offset + (std::string(Case.Layout) == "binaural" ? -BinauralLatency : 0)) % PeriodFrames, 0);
		EXPECT_EQ(Run.Stats["framesPlayed"], 24000);
		EXPECT_EQ(Run.Stats["underruns"], 0);
	}

	INSTANTIATE_TEST_SUITE_P(LayoutsAndOrders, LivePlaybackCases,
		::testing::Values(FPlayCase{"7.1.4", 1, 12}, FPlayCase{"7.1.4", 3, 12}, FPlayCase{"7.1.4", 5, 12},
			FPlayCase{"binaural", 1, 2}, FPlayCase{"binaural", 3, 2}, FPlayCase{"binaural", 5, 2}),
		[](const ::testing::TestParamInfo<FPlayCase>& Info) {
			return std::string(Info.param.Layout == std::string("binaural") ? "Binaural" : "Speakers714") + "Order"
				+ std::to_string(Info.param.Order);
		});

	// A room decoder (two bands, speakers at unequal distances) keeps its filters and delays
	// from period to period: the capture is its offline decode, bit for bit.
	TEST_F(LivePlayback, ADualBandDecoderWithDistancesPlaysAsItsOfflineDecode)
	{
		WriteNoise(Path("in.wav"), 16, 24000, 41u);
		const std::vector<std::string> Room = {"--layout", "7.1.4", "--decoder", "allrad", "--dual-band", "--distances",
			"3,3,2.5,3,2,2,2.2,2.2,2.8,2.8,2.6,2.6"};
		std::vector<std::string> Offline = {"decode", "in.wav", "-o", "offline-room.wav", "--quiet"};
		Offline.insert(Offline.end(), Room.begin(), Room.end());
		RunOk(Offline);
		const FAudio Reference = ReadAudio(Path("offline-room.wav"));
		std::vector<std::string> Play = {"in.wav", "--osc-port", "0"};
		Play.insert(Play.end(), Room.begin(), Room.end());
		const FLiveRun Run = PlayAndRecord(Play, 12);
		ASSERT_EQ(Run.Played.ExitCode, 0) << Run.Played.Err;
		const long Start = FirstSoundingFrame(Run.Capture, 12);
		const long ReferenceStart = FirstSoundingFrame(Reference.Samples, 12);
		ASSERT_GE(Start, ReferenceStart) << "nothing was heard";
		const FMismatch Mismatch = Compare(Run.Capture, Start - ReferenceStart, Reference, 0, Reference.NumFrames());
		EXPECT_EQ(Mismatch.Count, 0) << "first differing frame " << Mismatch.First << " of " << Reference.NumFrames();
	}

	// A scene of three moving sources, one wide, one near with its near-field filters.
	void WriteScene(const std::filesystem::path& Folder)
	{
		for (int Source = 0; Source < 3; ++Source)
		{
			WriteNoise(Folder / ("source" + std::to_string(Source) + ".wav"), 1, 24000 - 4000 * Source, 40u + Source);
		}
		std::ofstream(Folder / "scene.json") << R"({"distance": {"curve": "inverse", "air": true},
			"sources": [
			  {"file": "source0.wav", "path": [{"time": 0, "azimuth": 30, "elevation": 0, "distance": 1},
			                                   {"time": 0.5, "azimuth": 150, "elevation": 30, "distance": 4}]},
			  {"file": "source1.wav", "gain": -3, "spread": 60, "path": [{"time": 0, "azimuth": -90, "elevation": 10, "distance": 2}]},
			  {"file": "source2.wav", "nearField": true,
			   "path": [{"time": 0, "azimuth": 180, "elevation": -10, "distance": 0.5},
			            {"time": 0.3, "azimuth": 90, "elevation": 0, "distance": 1.5}]}]})";
	}

	class LiveSceneCases : public LivePlayback, public ::testing::WithParamInterface<FPlayCase>
	{
	};

	// A scene's sources are mixed in the callback: the capture is the scene command's render at
	// blocks of one period, bit for bit.
	TEST_P(LiveSceneCases, CaptureEqualsTheSceneCommandsRender)
	{
		const FPlayCase Case = GetParam();
		WriteScene(Directory);
		RunOk({"scene", "scene.json", "-o", "offline.wav", "--order", "3", "--layout", Case.Layout, "--block",
			std::to_string(PeriodFrames), "--quiet"});
		const FAudio Reference = ReadAudio(Path("offline.wav"));
		const FLiveRun Run = PlayAndRecord({"scene.json", "--layout", Case.Layout, "--order", "3", "--osc-port", "0"}, Case.NumOutputs);
		ASSERT_EQ(Run.Played.ExitCode, 0) << Run.Played.Err;
		EXPECT_EQ(Run.Stats["framesPlayed"], 24000);
		const long Offset = FirstSoundingFrame(Run.Capture, Case.NumOutputs) - FirstSoundingFrame(Reference.Samples, Case.NumOutputs);
		const FMismatch Mismatch = Compare(Run.Capture, Offset, Reference, 0, Reference.NumFrames());
		EXPECT_EQ(Mismatch.Count, 0) << "first differing frame " << Mismatch.First << " of " << Reference.NumFrames();
	}

	INSTANTIATE_TEST_SUITE_P(Layouts, LiveSceneCases, ::testing::Values(FPlayCase{"7.1.4", 3, 12}, FPlayCase{"binaural", 3, 2}),
		[](const ::testing::TestParamInfo<FPlayCase>& Info) {
			return std::string(Info.param.Layout == std::string("binaural") ? "Binaural" : "Speakers714");
		});

	struct FTurnCase
	{
		FPlayCase Play;
		const char* Address; // /ypr, /quaternion or /adm/lis/ypr, each saying "30° to the right"
	};

	void PrintTo(const FTurnCase& Case, std::ostream* Out)
	{
		*Out << Case.Address << " to " << Case.Play.Layout << " at order " << Case.Play.Order;
	}

	class LiveHeadTurn : public LivePlayback, public ::testing::WithParamInterface<FTurnCase>
	{
	};

	void SendTurn(int Port, const std::string& Address)
	{
		lo_address Target = lo_address_new("127.0.0.1", std::to_string(Port).c_str());
		if (Address == "/quaternion")
		{
			// The program's own quaternion for a yaw of 30°: Rz(30°).
			const double Half = 30.0 * 3.141592653589793 / 360.0;
			lo_send(Target, "/quaternion", "dddd", std::cos(Half), 0.0, 0.0, std::sin(Half));
		}
		else
		{
			// ADM's yaw grows to the left.
			lo_send(Target, Address.c_str(), "fff", Address == "/ypr" ? 30.0f : -30.0f, 0.0f, 0.0f);
		}
		lo_address_free(Target);
	}

	// An orientation sent during playback: the capture is the unturned render until the
	// message and the offline render with --yaw 30 from one period after the turn is first
	// heard (for headphones once the filters hear turned input alone); play counts the turn's
	// wait from its datagram to the period that plays it, within two periods. (How long the
	// datagram takes to reach play's OSC thread is the machine's, not play's: the capture is
	// not held to a clock.)
	TEST_P(LiveHeadTurn, TakesEffectWithinTwoPeriodsAndEqualsTheTurnedRender)
	{
		const FPlayCase Case = GetParam().Play;
		const bool bBinaural = std::string(Case.Layout) == "binaural";
		WriteNoise(Path("in.wav"), NumChannelsOfOrder(Case.Order), 48000, 11u);
		const FAudio Unturned = RenderOffline("in.wav", Case.Layout, Case.Order);
		const FAudio Turned = RenderOffline("in.wav", Case.Layout, Case.Order, "30");
		const int Port = FreeUdpPort();
		long Before = 0;
		const FLiveRun Run = PlayAndRecord({"in.wav", "--layout", Case.Layout, "--osc-port", std::to_string(Port)},
			Case.NumOutputs, [&](const LiveTest::FJackRecorder& Recorder) {
				// A quarter of a second into playback (bounded: play ends on its own).
				if (!Recorder.WaitForSoundingFrames(12000, std::chrono::seconds(10)))
				{
					return false;
				}
				Before = Recorder.GetNumFrames();
				SendTurn(Port, GetParam().Address);
				return true;
			});
		ASSERT_TRUE(Run.bDuring) << Run.Played.Err;
		ASSERT_EQ(Run.Played.ExitCode, 0) << Run.Played.Err;
		EXPECT_EQ(Run.Stats["osc"]["accepted"], 1);
		const nlohmann::json& Waits = Run.Stats["osc"]["turnWaitPeriods"];
		EXPECT_EQ(Waits["turns"], 1);
		EXPECT_LE(Waits["max"].get<double>(), 2.0);
		const std::vector<float>& Capture = Run.Capture;

		const long Offset = FirstSoundingFrame(Capture, Case.NumOutputs) - FirstSoundingFrame(Unturned.Samples, Case.NumOutputs);
		EXPECT_EQ(Compare(Capture, Offset, Unturned, 0, Before - Offset).Count, 0) << "the turn came before its message";
		const FMismatch Turn = Compare(Capture, Offset, Unturned, Before - Offset, Unturned.NumFrames());
		ASSERT_GT(Turn.Count, 0) << "the turn was never heard";
		// To speakers the period that turns is where the turn is first heard, and it ends on the
		// new orientation. To headphones the convolution works in whole partitions: the turn is
		// first heard in the partition after the one that turned, and the output is the turned
		// render's to the bit once every partition in the filters' reach (their length and one
		// partition more) holds turned input alone.
		const long Settled = Turn.First + (bBinaural ? BinauralFilterFrames + BinauralLatency : PeriodFrames);
		const FMismatch Mismatch = Compare(Capture, Offset, Turned, Settled, Turned.NumFrames());
		EXPECT_EQ(Mismatch.Count, 0) << "first frame unlike the turned render: " << Mismatch.First << ", settled from "
									 << Settled;
	}

	INSTANTIATE_TEST_SUITE_P(Addresses, LiveHeadTurn,
		::testing::Values(FTurnCase{{"7.1.4", 3, 12}, "/ypr"}, FTurnCase{{"7.1.4", 3, 12}, "/quaternion"},
			FTurnCase{{"7.1.4", 3, 12}, "/adm/lis/ypr"}, FTurnCase{{"binaural", 3, 2}, "/ypr"}),
		[](const ::testing::TestParamInfo<FTurnCase>& Info) {
			std::string Name = std::string(Info.param.Play.Layout == std::string("binaural") ? "Binaural" : "Speakers714")
				+ Info.param.Address;
			std::replace(Name.begin(), Name.end(), '/', '_');
			return Name;
		});

	void SendRaw(int Port, const void* Bytes, size_t NumBytes)
	{
		const int Socket = socket(AF_INET, SOCK_DGRAM, 0);
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_port = htons(static_cast<uint16_t>(Port));
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		sendto(Socket, Bytes, NumBytes, 0, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address));
		close(Socket);
	}

	// Malformed and out-of-range messages are counted and go no further: the capture stays the
	// unturned render throughout.
	TEST_F(LivePlayback, BadMessagesAreCountedAndNeverTurnTheField)
	{
		WriteNoise(Path("in.wav"), 4, 36000, 3u);
		const FAudio Unturned = RenderOffline("in.wav", "7.1.4", 1);
		const int Port = FreeUdpPort();
		const FLiveRun Run = PlayAndRecord({"in.wav", "--layout", "7.1.4", "--osc-port", std::to_string(Port)}, 12,
			[Port](const LiveTest::FJackRecorder& Recorder) {
				if (!Recorder.WaitForSoundingFrames(4800, std::chrono::seconds(10)))
				{
					return false;
				}
				lo_address Target = lo_address_new("127.0.0.1", std::to_string(Port).c_str());
				lo_send(Target, "/ypr", "ff", 30.0f, 0.0f); // too few
				lo_send(Target, "/ypr", "fsf", 30.0f, "up", 0.0f); // a string
				lo_send(Target, "/ypr", "ffff", 30.0f, 0.0f, 0.0f, 0.0f); // too many
				lo_send(Target, "/head/ypr", "fff", 30.0f, 0.0f, 0.0f); // an address play does not know
				lo_send(Target, "/ypr", "fff", std::nanf(""), 0.0f, 0.0f); // not a number
				lo_send(Target, "/ypr", "fff", 30.0f, 95.0f, 0.0f); // pitch beyond 90°
				lo_send(Target, "/quaternion", "ffff", 2.0f, 0.0f, 0.0f, 0.0f); // far from unit length
				lo_address_free(Target);
				const char Garbage[] = "/ypr\0\0\0\0,fff\0\0\0\0";
				SendRaw(Port, Garbage, 12); // arguments announced, none there
				return true;
			});
		ASSERT_TRUE(Run.bDuring) << Run.Played.Err;
		ASSERT_EQ(Run.Played.ExitCode, 0) << Run.Played.Err;
		const nlohmann::json& Stats = Run.Stats;
		EXPECT_EQ(Stats["osc"]["accepted"], 0);
		EXPECT_EQ(Stats["osc"]["malformed"], 5);
		EXPECT_EQ(Stats["osc"]["outOfRange"], 3);
		const std::vector<float>& Capture = Run.Capture;
		const long Offset = FirstSoundingFrame(Capture, 12) - FirstSoundingFrame(Unturned.Samples, 12);
		EXPECT_EQ(Compare(Capture, Offset, Unturned, 0, Unturned.NumFrames()).Count, 0);
	}

	// A disk slower than the stream: the callback plays silence for what the ring lacks and
	// counts it, never waits; the frames that did come play in order, unchanged.
	TEST_F(LivePlayback, RingUnderrunPlaysSilenceAndIsCounted)
	{
		WriteNoise(Path("in.wav"), 4, 24000, 4u);
		const FAudio Unturned = RenderOffline("in.wav", "7.1.4", 1);
		const FLiveRun Run = PlayAndRecord(
			{"in.wav", "--layout", "7.1.4", "--osc-port", "0", "--disk-pause-ms", "200", "--duration", "2"}, 12);
		ASSERT_EQ(Run.Played.ExitCode, 0) << Run.Played.Err;
		const nlohmann::json& Stats = Run.Stats;
		const std::vector<float>& Capture = Run.Capture;
		EXPECT_GT(Stats["underruns"].get<long>(), 0);
		EXPECT_GT(Stats["underrunFrames"].get<long>(), 0);

		// The sounding frames, gaps taken out, are the render's first frames.
		std::vector<float> Sounding;
		for (size_t Frame = 0; Frame < Capture.size() / 12; ++Frame)
		{
			const auto First = Capture.begin() + static_cast<long>(Frame * 12);
			if (std::any_of(First, First + 12, [](float Sample) { return Sample != 0.0f; }))
			{
				Sounding.insert(Sounding.end(), First, First + 12);
			}
		}
		const long NumPlayed = Stats["framesPlayed"].get<long>();
		EXPECT_EQ(static_cast<long>(Sounding.size() / 12), NumPlayed);
		EXPECT_GT(NumPlayed, 0);
		EXPECT_EQ(Compare(Sounding, 0, Unturned, 0, std::min(NumPlayed, Unturned.NumFrames())).Count, 0);
	}

	TEST_F(LivePlayback, AnUnknownPortIsOneLine)
	{
		WriteNoise(Path("in.wav"), 4, 4800, 6u);
		FRunLimits Limits;
		Limits.Environment = {Server.GetEnvironment()};
		const FRunResult Result =
			Run({"play", "in.wav", "--layout", "binaural", "--osc-port", "0", "--connect", "nosuch:left", "nosuch:right"},
				Limits);
		EXPECT_EQ(Result.ExitCode, 1);
		EXPECT_EQ(Result.Err.find("soundfield: the JACK server has no port 'nosuch:left'"), 0u) << Result.Err;
		EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
	}

	class LivePlaybackWithoutServer : public FProgramTest
	{
	};

	TEST_F(LivePlaybackWithoutServer, AMissingFileIsOneLine)
	{
		const FRunResult Result = Run({"play", "missing.wav", "--layout", "7.1.4"});
		EXPECT_EQ(Result.ExitCode, 1);
		EXPECT_NE(Result.Err.find("missing.wav"), std::string::npos) << Result.Err;
		EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
	}

	TEST_F(LivePlaybackWithoutServer, AnAbsentServerIsOneLine)
	{
		WriteNoise(Path("in.wav"), 4, 4800, 7u);
		FRunLimits Limits;
		Limits.Environment = {"JACK_DEFAULT_SERVER=sfr-absent-" + std::to_string(getpid())};
		const FRunResult Result = Run({"play", "in.wav", "--layout", "7.1.4"}, Limits);
		EXPECT_EQ(Result.ExitCode, 1);
		EXPECT_EQ(Result.Err,
			"soundfield: no JACK server named 'sfr-absent-" + std::to_string(getpid())
				+ "' is running: start one (jackd, or PipeWire's JACK layer) first\n");
	}
}
