// Point sources into one ambisonic bus: many moving mono sources with spread, distance, air
// absorption and near field, mixed in one pass.
//
// Conventions: the bus is AmbiX (ACN, SN3D) of order 0 to 5, interleaved frame-major, (order + 1)²
// samples a frame, as the module's packets. A direction is an FClockwiseDegrees
// (DirectionConventions.h), as the program's `pan` takes it: azimuth clockwise seen from above
// (0 ahead, 90 right), elevation above the horizontal plane; a still point source adds exactly
// what `pan` writes for it. Gains are linear, spreads degrees, distances metres.
#pragma once

#include "AmbisonicsNearField.h"
#include "DirectionConventions.h"
#include "SoundFieldRenderingApi.h"


namespace SoundFieldRendering
{
	// The clamped distance models of OpenAL 1.1 (section 3.4 of its reference), d clamped to
	// [Reference, Maximum] first:
	//  - Inverse:      Reference / (Reference + Rolloff · (d − Reference))
	//  - Linear:       1 − Rolloff · (d − Reference) / (Maximum − Reference), at least 0
	//  - Exponential:  (d / Reference)^(−Rolloff)
	//  - None:         1
	enum class EAmbisonicsDistanceCurve : uint8
	{
		None,
		Inverse,
		Linear,
		Exponential,
	};

	struct FAmbisonicsDistanceModel
	{
		EAmbisonicsDistanceCurve Curve = EAmbisonicsDistanceCurve::Inverse;
		float ReferenceDistance = 1.0f; // > 0
		float MaximumDistance = 100.0f; // ≥ ReferenceDistance
		float Rolloff = 1.0f;           // ≥ 0
		// Air absorption (ISO 9613-1, 20 °C, 50 % relative humidity, 101.325 kPa) over the
		// source's distance, clamped to MaximumDistance.
		bool bAirAbsorption = false;
		// R of the near-field filters: the radius of the speakers the bus is decoded to.
		float NearFieldRadius = 2.0f; // > 0
	};

	// The model's gain at Distance (≥ 0), in double and rounded once. Real-time safe; any thread.
	SOUNDFIELDRENDERING_API float ComputeDistanceGain(const FAmbisonicsDistanceModel& Model, float Distance);

	// The per-degree gains of a source spread over a spherical cap SpreadDegrees wide (0 a point,
	// 360 the whole sphere; clamped to that range), degrees 0 to Order, into OutGains[0 … Order]:
	// the cap's Legendre coefficients a_l = (P_{l−1}(cos α) − P_{l+1}(cos α)) / ((2l + 1)(1 − cos α)),
	// α half the width (F. Zotter and M. Frank, "Ambisonics", Springer 2019, the spherical cap),
	// times sqrt((N + 1)² / Σ (2l + 1) a_l²), which holds the energy a sampling decoder on a
	// t-design gives constant across widths. A point is 1 at every degree; 360° is N + 1 at
	// degree 0 and 0 elsewhere. In double, rounded once. Real-time safe; any thread.
	SOUNDFIELDRENDERING_API void ComputeSpreadDegreeGains(float SpreadDegrees, int32 Order, float* OutGains);

	struct FAmbisonicsSourceParameters
	{
		FClockwiseDegrees Direction;
		float Gain = 1.0f;     // linear
		float Spread = 0.0f;   // degrees, 0 to 360
		float Distance = 1.0f; // metres, ≥ 0
		bool bNearField = false; // near-field filters (Daniel 2003) against the model's radius
	};

	// One source's block: its slot (0 to capacity − 1, the same from block to block: the slot
	// holds its last gains and filter states), its NumFrames mono samples and parameters.
	// bStopping marks its last block, over which it fades out.
	struct FAmbisonicsSourceBlock
	{
		int32 Slot = 0;
		const float* Samples = nullptr;
		FAmbisonicsSourceParameters Parameters;
		bool bStopping = false;
	};

	// Mixes sources into a bus, block by block.
	//  - Each source's gains (direction, gain, distance gain, spread) glide linearly across the
	//    block, per channel, from the last block's to this block's: frame f of N gets
	//    G0·(1 − t) + G1·t with t = f / (N − 1) (t = 1 for one frame), computed as
	//    (x·(1 − t))·G0 + (x·t)·G1, so the first frame has exactly G0 and the last exactly G1.
	//  - A slot that was silent (new, or stopped) fades in over its first block; a block with
	//    bStopping fades out; a slot that was playing and is left out of a block stops at once.
	//  - Air absorption: two second-order sections per source, fitted at Prepare to ISO 9613-1
	//    over distances up to the model's maximum. Near field: degree l's sections of
	//    AmbisonicsNearField.h for the source's distance, each degree mixed as a row of its own.
	//    Filter coefficients switch at block boundaries; their states go on.
	//  - Every source of a block is added into the bus in the order given, to the same bits as
	//    mixing them one by one in that order.
	// Real-time: Prepare allocates; Mix and Reset allocate nothing, take no lock and log nothing
	// (failed checks report through the check facility). One thread at a time.
	class SOUNDFIELDRENDERING_API FAmbisonicsSourceMixer
	{
	public:
		FAmbisonicsSourceMixer();
		~FAmbisonicsSourceMixer();
		FAmbisonicsSourceMixer(const FAmbisonicsSourceMixer&) = delete;
		FAmbisonicsSourceMixer& operator=(const FAmbisonicsSourceMixer&) = delete;

		// Sizes everything for MaxSources sources (≥ 1) of blocks of up to MaxFrames frames (≥ 1)
		// into a bus of order Order (0 to 5) at SampleRate Hz, with Model; every slot silent.
		// Bad arguments report "Prepare(MaxSources, Order, MaxFrames, SampleRate, Model)" and
		// return false with the mixer unprepared (Mix then does nothing).
		bool Prepare(int32 MaxSources, int32 Order, int32 MaxFrames, float SampleRate,
			const FAmbisonicsDistanceModel& Model);

		// Adds NumSources sources' blocks of NumFrames frames into Bus (NumFrames × GetNumChannels()).
		// Refused with a report, Bus untouched: an unprepared mixer, a null Bus, NumFrames outside
		// 0 to MaxFrames, NumSources above the capacity or below 0, null Sources with NumSources > 0.
		// One report per bad source, the others unaffected:
		//  - a slot outside 0 to capacity − 1, or one already given in this block: ignored;
		//  - null samples, a NaN or infinite direction, gain, spread or distance, or a negative
		//    distance: silent for the block (its next block fades in).
		bool Mix(const FAmbisonicsSourceBlock* Sources, int32 NumSources, int32 NumFrames, float* Bus);

		// Every slot silent, every filter state cleared.
		void Reset();

		int32 GetNumChannels() const { return NumChannels; }
		int32 GetOrder() const { return Order; }
		int32 GetMaxSources() const { return MaxSources; }
		int32 GetMaxFrames() const { return MaxFrames; }

	private:
		struct FImpl;
		FImpl* Impl = nullptr;
		int32 Order = 0;
		int32 NumChannels = 0;
		int32 MaxSources = 0;
		int32 MaxFrames = 0;
	};
}
