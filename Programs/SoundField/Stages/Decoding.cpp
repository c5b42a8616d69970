/*
 * Decodes ambisonic packets to a layout's speakers. The constructors settle the whole chain once:
 * they check that path, layout and design fit together, then build only the processors the choice
 * needs, leaving the other pointers null. Decode then runs each packet through those present in a
 * fixed order: near-field filter, one of the decoders, speaker delays. The filters and the virtual
 * path's gains carry over between calls, so packets must arrive in playing order.
 */
#include "Decoding.h"

#include "AudioMixerDevice.h"
#include "ProgramError.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>

// Every value other than Direct gets the virtual path's name, so a new path needs its own case
// here as well as a place in FindDecodePath's list.
const char* GetDecodePathName(EDecodePath Path)
{
	return Path == EDecodePath::Direct ? "direct" : "virtual-7.1";
}

// Inverts GetDecodePathName by comparing against its result for each path, so the two cannot drift
// apart. The match is exact and case-sensitive: "Direct" gives nullopt.
std::optional<EDecodePath> FindDecodePath(const std::string& Name)
{
	for (const EDecodePath Path : {EDecodePath::Direct, EDecodePath::VirtualSevenOne})
	{
		if (Name == GetDecodePathName(Path))
		{
			return Path;
		}
	}
	return std::nullopt;
}

namespace
{
	// The mixer's 7.1 downmix counts as a list: "1, 2, 4, 6, 8 or 12".
	std::string DescribeSevenOneDownmixCounts()
	{
		const auto& Counts = Audio::FMixerDevice::SevenOneDownmixChannelCounts;
		std::string Text;
		for (size_t Index = 0; Index < std::size(Counts); ++Index)
		{
			// The separator goes before each count: none before the first, " or " before the last,
			// a comma otherwise. Testing for the first comes before testing for the last, so a
			// list of one count would read as just that number.
			Text += (Index == 0 ? "" : Index + 1 == std::size(Counts) ? " or " : ", ") + std::to_string(Counts[Index]);
		}
		return Text;
	}
}

FDecodeStage::FDecodeStage(const FSpeakerLayout& OutputLayout, EDecodePath InPath)
	: Positions(OutputLayout.Speakers), Path(InPath)
{
	const int32 NumSpeakers = OutputLayout.Speakers.Num();
	const auto& DownmixCounts = Audio::FMixerDevice::SevenOneDownmixChannelCounts;
	// Only the virtual path depends on the mixer's downmix; the direct path takes any speaker
	// count here. A layout of 5 speakers, for one, is refused when 5 is not among the counts.
	if (Path == EDecodePath::VirtualSevenOne && std::ranges::find(DownmixCounts, NumSpeakers) == std::end(DownmixCounts))
	{
		throw FProgramError("the virtual-7.1 path mixes its 7.1 down to " + DescribeSevenOneDownmixCounts()
			+ " speakers; layout '" + OutputLayout.Name + "' has " + std::to_string(NumSpeakers) + ": use --path direct");
	}
	OutputPositions.NumChannels = Positions.Num();
	// This points at the stage's own member, not at OutputLayout, so the caller's layout may go
	// away after construction. The pointer holds only while the stage stays at its address.
	OutputPositions.ChannelPositions = &Positions;
}

namespace
{
	// The speakers' distances: the choice's, else the layout's radii.
	std::vector<double> SpeakerDistances(const FDecoderChoice& Choice, const FSpeakerLayout& Layout)
	{
		if (!Choice.Distances.empty())
		{
			// Distances are matched to speakers by index, so a list of another length has no
			// meaning for the layout.
			if (static_cast<int32>(Choice.Distances.size()) != Layout.Speakers.Num())
			{
				throw FProgramError("--distances gives " + std::to_string(Choice.Distances.size()) + " distances; layout "
					+ Layout.Name + " has " + std::to_string(Layout.Speakers.Num()) + " speakers");
			}
			return Choice.Distances;
		}
		std::vector<double> Distances;
		for (const FSpeakerPositionInfo& Speaker : Layout.Speakers)
		{
			Distances.push_back(Speaker.Radius);
		}
		return Distances;
	}
}

// Delegates first, so the positions are set and the downmix count is checked before any design
// work starts.
FDecodeStage::FDecodeStage(const FSpeakerLayout& OutputLayout, EDecodePath InPath, const FDecoderChoice& Choice,
	int32 Order, double SampleRate)
	: FDecodeStage(OutputLayout, InPath)
{
	// A single band returns early, before the alignment and near-field steps, so Delays and
	// NearField stay null and the stage is stateless.
	if (Choice.Band != EDecoderBand::Both)
	{
		if (Choice.IsDesigned())
		{
			const FRoomDesign Room = DesignRoomDecoder(Choice, OutputLayout, Order);
			// Band 0 is the low one. A design with one band serves either choice; with two, Low
			// takes index 0 and High index 1.
			Designed = std::make_unique<FDesignedDecoder>(
				Room.Bands[Choice.Band == EDecoderBand::Low || Room.Bands.size() == 1 ? 0 : 1]);
		}
		return;
	}
	if (Path != EDecodePath::Direct && (Choice.IsDesigned() || Choice.bNearField))
	{
		throw FProgramError(std::string("a designed decoder (--decoder, --weighting, --dual-band) and --near-field decode on "
										"the direct path, not on ")
			+ GetDecodePathName(Path));
	}
	FRoomDesign Room;
	// Without a designed decoder both compensations apply; a design replaces Room and with it
	// these two flags.
	Room.bDelayCompensation = Room.bLevelCompensation = true;
	if (Choice.IsDesigned())
	{
		Room = DesignRoomDecoder(Choice, OutputLayout, Order);
		if (Room.Bands.size() == 1)
		{
			Designed = std::make_unique<FDesignedDecoder>(Room.Bands[0]);
		}
		else
		{
			const FDualBandDesign Bands = MakeDualBandDesign(Room.Bands[0], Room.Bands[1], Room.CrossoverHz);
			// Both the band pair and the crossover at this sample rate must hold before the
			// filters are built; Bands.Error is added to the message only when the pair itself
			// failed.
			if (!Bands.IsValid() || !IsUsableCrossover(Room.CrossoverHz, SampleRate))
			{
				throw FProgramError("cannot split " + Room.Description + " at " + std::to_string(Room.CrossoverHz)
					+ " Hz for " + std::to_string(static_cast<int32>(SampleRate)) + " Hz audio"
					+ (Bands.IsValid() ? std::string() : ": " + Bands.Error));
			}
			DualBand = std::make_unique<FDualBandDecoder>(Bands, SampleRate);
		}
	}
	const std::vector<double> Distances = SpeakerDistances(Choice, OutputLayout);
	FSpeakerAlignment Alignment = AlignSpeakerDistances(Distances, SampleRate);
	if (!Alignment.IsValid())
	{
		throw FProgramError("layout " + OutputLayout.Name + ": " + Alignment.Error);
	}
	if (!Room.bDelayCompensation)
	{
		// A compensation that is switched off is set to its neutral value, 0 frames here and a
		// gain of 1 below, so the test for bAligned and FSpeakerDelays need no flags of their own.
		std::fill(Alignment.DelayFrames.begin(), Alignment.DelayFrames.end(), 0);
	}
	if (!Room.bLevelCompensation)
	{
		std::fill(Alignment.Gains.begin(), Alignment.Gains.end(), 1.0f);
	}
	// With nothing to delay or lower, as when every speaker stands at the same distance, Delays
	// stays null and IsStateless can hold.
	const bool bAligned = std::any_of(Alignment.DelayFrames.begin(), Alignment.DelayFrames.end(), [](int32 Delay) { return Delay != 0; })
		|| std::any_of(Alignment.Gains.begin(), Alignment.Gains.end(), [](float Gain) { return Gain != 1.0f; });
	if (bAligned)
	{
		Delays = std::make_unique<FSpeakerDelays>(Alignment);
	}
	if (Choice.bNearField)
	{
		NearField = std::make_unique<SoundFieldRendering::FAmbisonicsNearFieldFilter>();
		// One radius serves all speakers: the farthest one's, to which the alignment refers the
		// others. Distances of 1.5, 2 and 2.5 m give 2.5.
		const double Radius = *std::max_element(Distances.begin(), Distances.end());
		if (!NearField->Set(Order, std::numeric_limits<double>::infinity(), Radius, SampleRate))
		{
			throw FProgramError("cannot compensate the near field of speakers at " + std::to_string(Radius) + " m");
		}
	}
}

void FDecodeStage::Decode(const FAmbisonicsSoundfieldBuffer& Packet, const Vy::Math::TQuat<double>& Rotation,
	AlignedFloatBuffer& OutSpeakers)
{
	// Must precede SetStartingOrientation, which reads the listener's rotation from
	// OutputPositions.
	OutputPositions.Rotation = Rotation;
	if (Path == EDecodePath::VirtualSevenOne && !bStarted)
	{
		SetStartingOrientation(Packet);
	}
	bStarted = true;

	// Whole frames only: 4096 samples in 4 channels make 1024 frames. A packet without channels
	// gives 0 instead of a division by zero.
	const int32 NumFrames = Packet.NumChannels > 0 ? Packet.AudioBuffer.Num() / Packet.NumChannels : 0;
	OutSpeakers.Reset();
	OutSpeakers.AddZeroed(NumFrames * Positions.Num());
	const FAmbisonicsSoundfieldBuffer* Field = &Packet;
	// The filter works in place and Packet is const, so it runs on a copy whose storage is kept
	// from call to call.
	if (NearField && Packet.NumChannels == NearField->GetNumChannels())
	{
		Compensated.NumChannels = Packet.NumChannels;
		Compensated.AudioBuffer.Reset(Packet.AudioBuffer.Num());
		Compensated.AudioBuffer.Append(Packet.AudioBuffer.GetData(), Packet.AudioBuffer.Num());
		NearField->Process(Compensated.AudioBuffer.GetData(), NumFrames);
		Field = &Compensated;
	}
	if (Designed || DualBand)
	{
		// The constructor sets at most one of Designed and DualBand, so testing Designed picks the
		// right one both here and in the message.
		if (!(Designed ? Designed->Decode(*Field, Rotation, OutSpeakers) : DualBand->Decode(*Field, Rotation, OutSpeakers)))
		{
			throw FProgramError("the designed decoder takes "
				+ std::to_string(Designed ? Designed->GetNumAmbiChannels() : DualBand->GetNumAmbiChannels())
				+ " ambisonic channels, not " + std::to_string(Packet.NumChannels));
		}
	}
	else if (Path == EDecodePath::Direct)
	{
		Decoder.DecodeAudioDirectlyToDeviceOutputPositions(*Field, OutputPositions, OutSpeakers);
	}
	else
	{
		Decoder.DecodeAudioToSevenOneAndDownmixToDevice(*Field, OutputPositions, OutSpeakers);
	}
	if (Delays)
	{
		// Runs last and in place, since the delays and gains belong to speakers, not to ambisonic
		// channels.
		Delays->Process(OutSpeakers.GetData(), NumFrames);
	}
}

void FDecodeStage::SetStartingOrientation(const FAmbisonicsSoundfieldBuffer& Packet)
{
	// A packet with channels but less than one frame decodes nothing, yet the decoder still
	// turns its gains to the orientation; the real block then starts from them.
	FAmbisonicsSoundfieldBuffer NoFrames;
	NoFrames.NumChannels = Packet.NumChannels;
	NoFrames.Rotation = Packet.Rotation;
	// One sample is less than a frame: with 4 channels, 1 / 4 gives 0 frames.
	NoFrames.AudioBuffer.AddZeroed(1);
	AlignedFloatBuffer NoSpeakers;
	Decoder.DecodeAudioToSevenOneAndDownmixToDevice(NoFrames, OutputPositions, NoSpeakers);
}
