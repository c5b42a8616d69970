// demo: a built-in scene carried through every stage of the pipeline and both decode paths.
#include "Commands.h"
#include "DemoSources.h"

#include "AmbisonicsFormat.h"
#include "AudioFile.h"
#include "BinauralStage.h"
#include "BlockLoop.h"
#include "CentreAndLowFrequency.h"
#include "DecoderPicture.h"
#include "DecoderResponse.h"
#include "Encoding.h"
#include "LevelTable.h"
#include "NamedLayouts.h"
#include "OutputLevels.h"
#include "PacketCarrier.h"
#include "ProgramError.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <numbers>
#include <vector>

namespace
{
	constexpr int32 SampleRate = 48000;
	constexpr int32 NumBedChannels = 8;
	constexpr int32 BedSegmentFrames = 14400; // 0.3 s for each bed channel in turn
	constexpr int32 NumSourceArcs = 4;
	constexpr int32 SourceArcFrames = 28800; // 0.6 s for each quarter of the circle
	constexpr int64 BedFrames = int64{BedSegmentFrames} * NumBedChannels;
	constexpr int64 SourceFrames = int64{SourceArcFrames} * NumSourceArcs;
	constexpr int64 SceneFrames = BedFrames + SourceFrames;
	constexpr int32 NumRows = NumBedChannels + NumSourceArcs;
	constexpr int32 FadeFrames = 480;
	constexpr float Amplitude = 0.25f;
	constexpr int32 DirectOrder = 3;
	constexpr int32 NumPictureAzimuths = 360;

	// One note per bed channel, in 7.1 channel order (FL, FR, FC, LFE, BL, BR, SL, SR), in Hz.
	constexpr double BedPitches[NumBedChannels] = {262.0, 330.0, 392.0, 55.0, 523.0, 659.0, 784.0, 1047.0};
	constexpr const char* DemoLayouts[] = {"stereo", "5.1", "7.1", "7.1.4"};

	// The source circles once, clockwise from ahead; the listener turns right by a quarter turn.
	const FDirectionPath SourceCircle{FClockwiseDegrees{0.0f, 0.0f}, FClockwiseDegrees{360.0f, 0.0f}};
	const FOrientationPath ListenerTurn{FOrientation{0.0, 0.0, 0.0}, FOrientation{90.0, 0.0, 0.0}};

	double SecondsOf(int64 Frame)
	{
		return static_cast<double>(Frame) / SampleRate;
	}

	// The rows of the level table: each bed channel's turn, then each quarter of the circle.
	int32 RowOfFrame(int64 Frame)
	{
		return Frame < BedFrames ? static_cast<int32>(Frame / BedSegmentFrames)
								 : NumBedChannels + static_cast<int32>((Frame - BedFrames) / SourceArcFrames);
	}

	int64 FirstFrameOfRow(int32 Row)
	{
		return Row < NumBedChannels ? int64{Row} * BedSegmentFrames : BedFrames + int64{Row - NumBedChannels} * SourceArcFrames;
	}

	// A raised-cosine fade over the first and last FadeFrames of a segment.
	float Envelope(int64 FrameInSegment, int64 SegmentFrames)
	{
		const int64 FromEdge = std::min(FrameInSegment, SegmentFrames - 1 - FrameInSegment);
		if (FromEdge >= FadeFrames)
		{
			return 1.0f;
		}
		return static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(FromEdge) / FadeFrames));
	}

	// The test scene, synthesised block by block: the 7.1 bed (each channel plays its own note
	// alone for a while, one after another) and a mono point source (bursts of noise, eight a
	// second) that plays after the bed while it circles the listener.
	class FDemoScene
	{
	public:
		void Render(int64 FirstFrame, int32 NumFrames, AlignedFloatBuffer& OutBed, AlignedFloatBuffer& OutSource)
		{
			OutBed.Reset();
			OutBed.AddZeroed(NumFrames * NumBedChannels);
			OutSource.Reset();
			OutSource.AddZeroed(NumFrames);
			for (int32 Index = 0; Index < NumFrames; ++Index)
			{
				const int64 Frame = FirstFrame + Index;
				if (Frame < BedFrames)
				{
					const int32 Channel = static_cast<int32>(Frame / BedSegmentFrames);
					const double Phase = 2.0 * std::numbers::pi * BedPitches[Channel] * SecondsOf(Frame);
					const double Tone = (std::sin(Phase) + 0.3 * std::sin(2.0 * Phase)) / 1.3;
					OutBed[Index * NumBedChannels + Channel] =
						Amplitude * Envelope(Frame % BedSegmentFrames, BedSegmentFrames) * static_cast<float>(Tone);
				}
				else
				{
					constexpr int64 BurstPeriod = SampleRate / 8;
					constexpr int64 BurstFrames = SampleRate * 6 / 100;
					const int64 InPeriod = (Frame - BedFrames) % BurstPeriod;
					const float Noise = NextNoise();
					if (InPeriod < BurstFrames)
					{
						OutSource[Index] = Amplitude * Envelope(InPeriod, BurstFrames) * Noise;
					}
				}
			}
		}

	private:
		// White noise from −1 to 1 with a fixed seed: the same scene on every run.
		float NextNoise()
		{
			NoiseState = NoiseState * 1664525u + 1013904223u;
			return static_cast<float>(NoiseState >> 8) / 8388608.0f - 1.0f;
		}

		uint32 NoiseState = 0x5EED;
	};

	// One decoded output: its decoder, its file and the level sums of the table.
	struct FDemoOutput
	{
		FDemoOutput(const FSpeakerLayout& BedLayout, const FSpeakerLayout& InLayout, EDecodePath InPath, int32 InOrder,
			const std::string& InFile, bool bHeadphones = false)
			: Layout(InLayout), Path(InPath), Order(InOrder), FileName(InFile), Decoder(InLayout, InPath),
			  Headphones(bHeadphones ? std::make_unique<FBinauralStage>(FBinauralStageOptions{DefaultSofaPath, InOrder}, SampleRate) : nullptr),
			  Bypass(BedLayout, InLayout),
			  Writer(InFile, FAudioOutputFormat{InLayout.Speakers.Num(), SampleRate, 32, &Layout.Speakers}, FLevelPass{}, true),
			  SumOfSquares(static_cast<std::size_t>(NumRows * InLayout.Speakers.Num()), 0.0),
			  RowPeaks(static_cast<std::size_t>(NumRows), 0.0)
		{
			for (int32 Row = 0; Row < NumRows; ++Row)
			{
				RowLoudness.push_back(std::make_unique<FLoudnessMeter>(Layout.Speakers, SampleRate));
			}
		}

		void Accumulate(int64 FirstFrame)
		{
			const int32 NumSpeakers = Layout.Speakers.Num();
			const int32 NumFrames = Speakers.Num() / NumSpeakers;
			for (int32 Frame = 0; Frame < NumFrames; ++Frame)
			{
				const int32 Row = RowOfFrame(FirstFrame + Frame);
				double* Sums = SumOfSquares.data() + static_cast<std::size_t>(Row * NumSpeakers);
				for (int32 Speaker = 0; Speaker < NumSpeakers; ++Speaker)
				{
					const double Sample = Speakers[Frame * NumSpeakers + Speaker];
					Sums[Speaker] += Sample * Sample;
					RowPeaks[Row] = std::max(RowPeaks[Row], std::fabs(Sample));
				}
				RowLoudness[Row]->AddFrames(Speakers.GetData() + static_cast<std::size_t>(Frame * NumSpeakers), 1);
			}
		}

		FSpeakerLayout Layout;
		EDecodePath Path;
		int32 Order;
		std::string FileName;
		FDecodeStage Decoder;
		std::unique_ptr<FBinauralStage> Headphones; // instead of the decoder, through the KEMAR HRTFs
		FCentreAndLowFrequencyRoute Bypass; // the bed's FC and LFE, around the soundfield
		FLeveledOutput Writer;
		AlignedFloatBuffer Speakers;
		AlignedFloatBuffer Beside; // the bypass of a headphone output, delayed with it
		int64 FramesOut = 0; // frames of a headphone output written, behind the input by its latency
		std::vector<double> SumOfSquares; // [row][speaker]
		std::vector<double> RowPeaks; // [row]
		std::vector<std::unique_ptr<FLoudnessMeter>> RowLoudness; // [row]
	};

	// The scene encoded at one order: the bed through the encoder, the source panned into the
	// same packet, the packet saved and loaded, then decoded by each output of that order.
	struct FDemoStream
	{
		FDemoStream(const FSpeakerLayout& BedLayout, int32 InOrder, const std::string& InFile)
			: Order(InOrder), Encoder(BedLayout, InOrder), Panner(InOrder),
			  Writer(InFile, FAudioOutputFormat{SoundFieldRendering::NumChannelsOfOrder(InOrder), SampleRate, 32, nullptr})
		{
		}

		int32 Order;
		FEncodeStage Encoder;
		FPanner Panner;
		FPacketCarrier Carrier;
		FAmbisonicsSoundfieldBuffer Packet;
		FAudioFileWriter Writer;
		std::vector<std::unique_ptr<FDemoOutput>> Outputs;
	};

	std::string RowLabel(int32 Row)
	{
		if (Row < NumBedChannels)
		{
			static constexpr const char* BedNames[NumBedChannels] = {"FL", "FR", "FC", "LFE", "BL", "BR", "SL", "SR"};
			return std::string("bed ") + BedNames[Row];
		}
		const int32 Arc = Row - NumBedChannels;
		return "source " + std::to_string(Arc * 90) + "-" + std::to_string(Arc * 90 + 90);
	}

	void PrintLevels(const FDemoOutput& Output)
	{
		const int32 NumSpeakers = Output.Layout.Speakers.Num();
		std::printf("\n%s, order %d, to %s (%s)\n", Output.Headphones ? "binaural" : GetDecodePathName(Output.Path), Output.Order,
			Output.Headphones ? "headphones (MIT KEMAR)" : Output.Layout.Name.c_str(), std::filesystem::path(Output.FileName).filename().c_str());
		std::vector<FLevelRow> Rows;
		for (int32 Row = 0; Row < NumRows; ++Row)
		{
			const int64 First = FirstFrameOfRow(Row);
			const int64 Frames = Row < NumBedChannels ? BedSegmentFrames : SourceArcFrames;
			FLevelRow Level{RowLabel(Row), DescribeSeconds(First, Frames, SampleRate), {}, Output.RowPeaks[Row],
				Output.RowLoudness[Row]->GetIntegratedLoudness()};
			for (int32 Speaker = 0; Speaker < NumSpeakers; ++Speaker)
			{
				Level.Rms.push_back(
					std::sqrt(Output.SumOfSquares[static_cast<std::size_t>(Row * NumSpeakers + Speaker)] / static_cast<double>(Frames)));
			}
			Rows.push_back(std::move(Level));
		}
		FLevelRow Whole{"whole file", DescribeSeconds(0, SceneFrames, SampleRate), {}, Output.Writer.GetPeak(),
			Output.Writer.GetIntegratedLoudness()};
		for (int32 Speaker = 0; Speaker < NumSpeakers; ++Speaker)
		{
			Whole.Rms.push_back(Output.Writer.GetRms(Speaker));
		}
		Rows.push_back(std::move(Whole));
		PrintLevelTable(Output.Layout, Rows, true);
	}

	// The results' folder, made when it is missing.
	std::filesystem::path MakeDemoFolder(const std::string& Folder)
	{
		const std::filesystem::path Directory(Folder);
		std::error_code Error;
		std::filesystem::create_directories(Directory, Error);
		if (Error || !std::filesystem::is_directory(Directory))
		{
			throw FProgramError("cannot make the folder '" + Folder + "'" + (Error ? ": " + Error.message() : ""));
		}
		return Directory;
	}

	// The scene's own files: the 7.1 bed and the mono source.
	struct FSceneFiles
	{
		FSceneFiles(const std::filesystem::path& Directory, const FSpeakerLayout& BedLayout)
			: Bed((Directory / "scene-7.1-bed.wav").string(),
				  FAudioOutputFormat{NumBedChannels, SampleRate, 32, &BedLayout.Speakers}),
			  Source((Directory / "scene-source.wav").string(), FAudioOutputFormat{1, SampleRate, 32, nullptr})
		{
		}

		FAudioFileWriter Bed;
		FAudioFileWriter Source;
	};

	// A stream per decode path (order 3 for the direct path, with the headphone output first;
	// order 1 for the virtual 7.1 one), each with an output per demo layout.
	std::vector<std::unique_ptr<FDemoStream>> MakeStreams(const std::filesystem::path& Directory,
		const FSpeakerLayout& BedLayout)
	{
		const auto InDirectory = [&](const std::string& Name) { return (Directory / Name).string(); };
		std::vector<std::unique_ptr<FDemoStream>> Streams;
		for (const EDecodePath Path : {EDecodePath::Direct, EDecodePath::VirtualSevenOne})
		{
			const int32 Order = Path == EDecodePath::Direct ? DirectOrder : 1;
			auto Stream =
				std::make_unique<FDemoStream>(BedLayout, Order, InDirectory("scene-order" + std::to_string(Order) + ".wav"));
			if (Path == EDecodePath::Direct)
			{
				Stream->Outputs.push_back(std::make_unique<FDemoOutput>(
					BedLayout, *FindNamedLayout("stereo"), Path, Order, InDirectory("headphones.wav"), true));
			}
			for (const char* LayoutName : DemoLayouts)
			{
				const FSpeakerLayout Layout = *FindNamedLayout(LayoutName);
				Stream->Outputs.push_back(std::make_unique<FDemoOutput>(BedLayout, Layout, Path, Order,
					InDirectory(std::string(GetDecodePathName(Path)) + "-" + LayoutName + ".wav")));
			}
			Streams.push_back(std::move(Stream));
		}
		return Streams;
	}

	// One block of the carried packet to headphones: the turn runs to where the next block
	// starts; the bypass is delayed with the HRTFs.
	void RenderHeadphoneBlock(FDemoOutput& Output, const FAmbisonicsSoundfieldBuffer& Carried,
		const AlignedFloatBuffer& Bed, const FBlockSpan& Span)
	{
		Output.Beside.Reset();
		Output.Beside.AddZeroed(2 * Span.NumFrames);
		Output.Bypass.AddInto(Bed, Output.Beside);
		Output.Headphones->Render(Carried.AudioBuffer, Carried.NumChannels, ListenerTurn.RotationAt(Span.EndFraction()),
			Output.Speakers, &Output.Beside);
		Output.Writer.WriteFrames(Output.Speakers);
		Output.Accumulate(Output.FramesOut);
		Output.FramesOut += Output.Speakers.Num() / 2;
	}

	// One block of the carried packet to speakers, with the bed's FC and LFE routed around the
	// soundfield.
	void RenderSpeakerBlock(FDemoOutput& Output, const FAmbisonicsSoundfieldBuffer& Carried,
		const AlignedFloatBuffer& Bed, const FBlockSpan& Span)
	{
		const double Fraction = Output.Path == EDecodePath::Direct ? Span.MiddleFraction() : Span.EndFraction();
		Output.Decoder.Decode(Carried, ListenerTurn.RotationAt(Fraction), Output.Speakers);
		Output.Bypass.AddInto(Bed, Output.Speakers);
		Output.Writer.WriteFrames(Output.Speakers);
		Output.Accumulate(Span.FirstFrame);
	}

	// One block of the scene through a stream: the bed encoded and the source panned into one
	// packet, the packet carried, then rendered by each output.
	void RenderStreamBlock(FDemoStream& Stream, const AlignedFloatBuffer& Bed, const AlignedFloatBuffer& Source,
		const FBlockSpan& Span)
	{
		Stream.Encoder.Encode(Bed, Vy::Math::TQuat<double>::Identity, Stream.Packet);
		Stream.Panner.PanAdd(Source, SourceCircle, Span.FirstFrame - BedFrames, SourceFrames, Stream.Packet);
		const FAmbisonicsSoundfieldBuffer& Carried = Stream.Carrier.Carry(Stream.Packet);
		Stream.Writer.WriteFrames(Carried.AudioBuffer);
		for (const std::unique_ptr<FDemoOutput>& Output : Stream.Outputs)
		{
			if (Output->Headphones)
			{
				RenderHeadphoneBlock(*Output, Carried, Bed, Span);
			}
			else
			{
				RenderSpeakerBlock(*Output, Carried, Bed, Span);
			}
		}
	}

	// What the headphone outputs still hold once the scene has ended.
	void FlushHeadphones(const std::vector<std::unique_ptr<FDemoStream>>& Streams)
	{
		for (const std::unique_ptr<FDemoStream>& Stream : Streams)
		{
			for (const std::unique_ptr<FDemoOutput>& Output : Stream->Outputs)
			{
				if (Output->Headphones)
				{
					Output->Headphones->Flush(Output->Speakers);
					Output->Writer.WriteFrames(Output->Speakers);
					Output->Accumulate(Output->FramesOut);
				}
			}
		}
	}

	// The whole scene, block by block, into the scene files and every stream.
	void RenderScene(const FDemoOptions& Options, FSceneFiles& SceneFiles,
		const std::vector<std::unique_ptr<FDemoStream>>& Streams)
	{
		FDemoScene Scene;
		AlignedFloatBuffer Bed;
		AlignedFloatBuffer Source;
		FScopedCheckRecorder Checks;
		FProgress Progress("demo", SceneFrames, !Options.bQuiet);
		for (int64 FirstFrame = 0; FirstFrame < SceneFrames; FirstFrame += Options.BlockFrames)
		{
			const int32 NumFrames = static_cast<int32>(std::min<int64>(Options.BlockFrames, SceneFrames - FirstFrame));
			Scene.Render(FirstFrame, NumFrames, Bed, Source);
			SceneFiles.Bed.WriteFrames(Bed);
			SceneFiles.Source.WriteFrames(Source);
			const FBlockSpan Span{FirstFrame, NumFrames, SceneFrames};
			for (const std::unique_ptr<FDemoStream>& Stream : Streams)
			{
				RenderStreamBlock(*Stream, Bed, Source, Span);
			}
			ThrowOnReportedCheck(Checks);
			Progress.Update(FirstFrame + NumFrames);
		}
		FlushHeadphones(Streams);
	}

	// A picture of every speaker output's decoder; returns the file names.
	std::vector<std::string> DrawDecoderPictures(const std::filesystem::path& Directory,
		const std::vector<std::unique_ptr<FDemoStream>>& Streams)
	{
		std::vector<std::string> Pictures;
		FScopedCheckRecorder Checks;
		for (const std::unique_ptr<FDemoStream>& Stream : Streams)
		{
			for (const std::unique_ptr<FDemoOutput>& Output : Stream->Outputs)
			{
				if (Output->Headphones)
				{
					continue;
				}
				const std::string Name = std::string("decoder-") + GetDecodePathName(Output->Path) + "-"
					+ Output->Layout.Name + "-order" + std::to_string(Output->Order) + ".png";
				const FDecoderResponse Response =
					MeasureDecoderResponse(Output->Layout, Output->Order, Output->Path, FOrientation{}, NumPictureAzimuths);
				const std::optional<FSphereResponse> Sphere =
					MeasureModuleDecoderWithHeight(Output->Layout, Output->Order, Output->Path, FOrientation{});
				DrawDecoderPicture(Response, Sphere ? &*Sphere : nullptr, Output->Layout,
					"Decoder: " + Output->Layout.Name + ", " + GetDecodePathName(Output->Path) + ", order "
						+ std::to_string(Output->Order),
					(Directory / Name).string());
				Pictures.push_back(Name);
			}
		}
		ThrowOnReportedCheck(Checks);
		return Pictures;
	}

	void CommitFiles(FSceneFiles& SceneFiles, const std::vector<std::unique_ptr<FDemoStream>>& Streams)
	{
		SceneFiles.Bed.Commit();
		SceneFiles.Source.Commit();
		for (const std::unique_ptr<FDemoStream>& Stream : Streams)
		{
			Stream->Writer.Commit();
			for (const std::unique_ptr<FDemoOutput>& Output : Stream->Outputs)
			{
				Output->Writer.Commit();
			}
		}
	}

	// What the scene holds and which files it went to.
	void PrintSummary(const FDemoOptions& Options, const std::vector<std::unique_ptr<FDemoStream>>& Streams,
		const std::vector<std::string>& Pictures)
	{
		std::printf("soundfield demo: %.1f s at %d Hz, written to %s\n", SecondsOf(SceneFrames), SampleRate,
			Options.Directory.c_str());
		std::printf("  %.1f-%.1f s  a 7.1 bed, one channel after another, %.1f s each, a different note in each\n", 0.0,
			SecondsOf(BedFrames), SecondsOf(BedSegmentFrames));
		std::printf("  %.1f-%.1f s  a point source (noise bursts) circling the listener once, clockwise from ahead\n",
			SecondsOf(BedFrames), SecondsOf(SceneFrames));
		std::printf("  the listener turns right from 0 to 90 degrees across the clip\n");
		std::printf("  bed encoded and source panned at order %d (direct path) and order 1 (virtual-7.1 path);\n"
					"  every block's packet saved and loaded again before decoding; the bed's FC and LFE pass around\n"
					"  the soundfield to FC and LFE (to FL and FR at -3 dB, LFE dropped, where a layout has none)\n",
			DirectOrder);
		std::printf("files: scene-7.1-bed.wav scene-source.wav scene-order%d.wav scene-order1.wav\n", DirectOrder);
		for (const std::unique_ptr<FDemoStream>& Stream : Streams)
		{
			std::printf("      ");
			for (const std::unique_ptr<FDemoOutput>& Output : Stream->Outputs)
			{
				std::printf(" %s", std::filesystem::path(Output->FileName).filename().c_str());
			}
			std::printf("\n");
		}
		std::printf("pictures:");
		for (const std::string& Picture : Pictures)
		{
			std::printf(" %s", Picture.c_str());
		}
	}

	// The level table of every output.
	void PrintAllLevels(const std::vector<std::unique_ptr<FDemoStream>>& Streams)
	{
		std::printf("\n\nLevel of each input at each output speaker, RMS dBFS over its time (- for silence),\n"
					"with the peak (dBFS) and the integrated loudness (EBU R128, LUFS; - for a stretch too short to gate):\n");
		for (const std::unique_ptr<FDemoStream>& Stream : Streams)
		{
			for (const std::unique_ptr<FDemoOutput>& Output : Stream->Outputs)
			{
				PrintLevels(*Output);
			}
		}
	}
}

void RunDemo(const FDemoOptions& Options)
{
	const std::filesystem::path Directory = MakeDemoFolder(Options.Directory);
	const FSpeakerLayout BedLayout = *FindNamedLayout("7.1");
	FSceneFiles SceneFiles(Directory, BedLayout);
	const std::vector<std::unique_ptr<FDemoStream>> Streams = MakeStreams(Directory, BedLayout);
	RenderScene(Options, SceneFiles, Streams);
	const std::vector<std::string> Pictures = DrawDecoderPictures(Directory, Streams);
	CommitFiles(SceneFiles, Streams);
	PrintSummary(Options, Streams, Pictures);
	PrintAllLevels(Streams);
	const std::vector<std::string> Sources = WriteDemoSources(Directory, Options);
	std::printf("moving point sources (sources/scene.json: a near voice with near field, noise bursts going far "
				"with air absorption, a wide chord), order 3: %s %s\n",
		Sources[0].c_str(), Sources[1].c_str());
}
