// Dual-band decoding: one decoder below a crossover frequency and another above, joined by the
// phase-matched crossover of PhaseMatchedCrossover.h. The low band takes basic weights, which
// keep the velocity vector (rV = 1 where the layout allows it), the high band the request's
// weighting (max-rE), which makes the energy vector as long as it can be; each band is
// normalised as the request says, so both carry the same average energy.
//
// Where the two bands' matrices differ only by one factor per degree (every design of
// DesignDecoder, and the presets whose matrices differ by their order gains), the decoder puts
// one shelf filter per degree in front of the low band's matrix: N + 1 filters and one matrix
// instead of two matrices. Otherwise it filters the field into both bands and decodes each.
//
// Matrices, speakers and orientation as in DecoderDesign.h and DesignedDecoder.h.
#pragma once

#include "DecoderDesign.h"
#include "DecoderDesignApi.h"
#include "DesignedDecoder.h"
#include "PhaseMatchedCrossover.h"

#include <memory>
#include <string>
#include <vector>

// 400 Hz: below about 700 Hz the interaural time difference, which the velocity vector
// predicts, rules localisation; a crossover a little lower keeps the rV-matched band where a
// first-order field holds it over more than one head (Gerzon's domestic figure, and the value
// most shipped dual-band presets take).
inline constexpr double DefaultCrossoverHz = 400.0;

struct FDualBandDesign
{
	FDecoderDesign Low; // basic weights
	FDecoderDesign High; // the request's weighting
	double CrossoverHz = DefaultCrossoverHz;
	// One factor per degree with High = Low × factor on every column of that degree; empty
	// when the bands differ by more.
	std::vector<double> HighBandDegreeGains;
	// One line saying why the design failed; empty on success.
	std::string Error;

	bool IsValid() const { return Error.empty(); }
};

// The two bands of Request for Speakers: Low with basic weights, High with Request.Weighting,
// the method and normalisation of Request for both. Fails as DesignDecoder does, and for the
// module weighting (it has no second band) and a crossover outside 20 Hz to 20 kHz. Allocates.
SOUNDFIELDDECODERDESIGN_API FDualBandDesign DesignDualBandDecoder(
	const FDecoderDesignRequest& Request, const std::vector<FDesignSpeaker>& Speakers, double CrossoverHz = DefaultCrossoverHz);

// Two bands made elsewhere (a preset's matrices): the per-degree factors are found when every
// column of a degree of High is the same multiple of Low's, within 1e-9 of the column's largest
// gain. Fails when the shapes differ or either band is invalid. Allocates.
SOUNDFIELDDECODERDESIGN_API FDualBandDesign MakeDualBandDesign(
	FDecoderDesign Low, FDecoderDesign High, double CrossoverHz);

enum class EDualBandForm
{
	// One shelf filter per degree in front of the low band's matrix, when the design allows.
	Shelves,
	// Both bands filtered and decoded, always possible.
	TwoMatrices,
};

// Real-time: one decoder serves one thread at a time and takes no lock. The constructor
// allocates; Decode allocates only when a block is longer than any before (its band buffers
// grow), never once the block size is steady.
class SOUNDFIELDDECODERDESIGN_API FDualBandDecoder
{
public:
	// An invalid design, or a crossover not below half of SampleRate, decodes nothing. Form
	// Shelves falls back to TwoMatrices when the design has no per-degree factors.
	FDualBandDecoder(const FDualBandDesign& Design, double SampleRate, EDualBandForm Form = EDualBandForm::Shelves);
	~FDualBandDecoder();
	FDualBandDecoder(const FDualBandDecoder&) = delete;
	FDualBandDecoder& operator=(const FDualBandDecoder&) = delete;

	int32 GetNumSpeakers() const { return LowDecoder.GetNumSpeakers(); }
	int32 GetNumAmbiChannels() const { return LowDecoder.GetNumAmbiChannels(); }
	EDualBandForm GetForm() const { return Form; }

	// As FDesignedDecoder::Decode: adds InputData's frames, decoded for a listener at Rotation,
	// into OutputData; false and nothing added for a packet of another channel count or a short
	// output. The filters carry their state from block to block.
	bool Decode(const FAmbisonicsSoundfieldBuffer& InputData, const Vy::Math::TQuat<double>& Rotation,
		AlignedFloatBuffer& OutputData);

	// Clears the filters' state, as for a new stream. No allocation.
	void Reset();

private:
	struct FFilters;

	EDualBandForm Form = EDualBandForm::TwoMatrices;
	bool bUsable = false;
	FDesignedDecoder LowDecoder;
	FDesignedDecoder HighDecoder;
	std::unique_ptr<FFilters> Filters;
	FAmbisonicsSoundfieldBuffer LowBand;
	FAmbisonicsSoundfieldBuffer HighBand;
};
