// Decoding ambisonics to speakers through the module's decoder.
#pragma once

#include "AmbisonicsSoundfieldBuffer.h"
#include "DecoderChoice.h"
#include "AmbisonicsNearField.h"
#include "DesignedDecoder.h"
#include "DualBandDecoder.h"
#include "SpeakerDistances.h"
#include "SoundFieldDecoder.h"
#include "SpeakerLayouts.h"

#include <memory>
#include <optional>
#include <string>

enum class EDecodePath
{
	// Straight to the layout's speakers, orders 1 to 5.
	Direct,
	// First order only, through the decoder's ring of virtual speakers to 7.1 and down to the
	// layout with the mixer's channel map.
	VirtualSevenOne,
};

// "direct" or "virtual-7.1".
const char* GetDecodePathName(EDecodePath Path);
std::optional<EDecodePath> FindDecodePath(const std::string& Name);

// One decoder and the speaker positions of one output layout, fed block after block. The
// virtual 7.1 path glides its gains across a block when the listener turns; the first call
// sets the gains for the listener's first orientation before decoding (the decoder would
// otherwise glide in from the gains it was built with, those of an unturned ring).
// Real-time after the first block of the largest size: no allocation, no lock. One thread.
class FDecodeStage
{
public:
	FDecodeStage(const FSpeakerLayout& OutputLayout, EDecodePath InPath);
	// With a designed decoder (Choice.IsDesigned()), packets of Order are decoded with the matrix
	// designed for the layout, or its two bands through their crossover at SampleRate, turned
	// for the listener. Speakers at unequal distances (Choice.Distances, else the layout's
	// radii) are delayed and lowered to sound at the farthest one's, on either path; with
	// Choice.bNearField the field is compensated first for speakers at that distance (direct
	// path). A band alone (Choice.Band) decodes unfiltered, undelayed. Throws FProgramError when
	// the design fails, a designed decoder or the near field is asked of the virtual path, or
	// the distances do not fit the layout.
	FDecodeStage(const FSpeakerLayout& OutputLayout, EDecodePath InPath, const FDecoderChoice& Choice, int32 Order,
		double SampleRate = 48000.0);

	int32 GetNumSpeakers() const { return Positions.Num(); }
	EDecodePath GetPath() const { return Path; }
	bool IsDesigned() const { return Designed != nullptr || DualBand != nullptr; }
	// Whether a call leaves nothing behind for the next (no crossover, delay or near-field
	// filter carries state): only then may two decodes of one packet be mixed.
	bool IsStateless() const { return !DualBand && !Delays && !NearField; }

	// Decodes Packet (its rotation combined with the listener's on the virtual path) for a
	// listener at Rotation; OutSpeakers gets the packet's frames with one channel per speaker.
	void Decode(const FAmbisonicsSoundfieldBuffer& Packet, const Vy::Math::TQuat<double>& Rotation,
		AlignedFloatBuffer& OutSpeakers);

private:
	void SetStartingOrientation(const FAmbisonicsSoundfieldBuffer& Packet);

	TArray<FSpeakerPositionInfo> Positions;
	FSoundfieldSpeakerPositionalData OutputPositions;
	FSoundFieldDecoder Decoder;
	std::unique_ptr<FDesignedDecoder> Designed;
	std::unique_ptr<FDualBandDecoder> DualBand;
	std::unique_ptr<FSpeakerDelays> Delays;
	std::unique_ptr<SoundFieldRendering::FAmbisonicsNearFieldFilter> NearField;
	FAmbisonicsSoundfieldBuffer Compensated;
	EDecodePath Path;
	bool bStarted = false;
};
