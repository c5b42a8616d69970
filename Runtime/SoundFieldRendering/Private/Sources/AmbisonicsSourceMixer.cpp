/*
 * Mixes a block of single-channel sources into an Ambisonics bus, gliding each source's channel
 * gains from the last block's values to this block's. Prepare checks the setup and sizes all
 * storage; it must succeed before Mix is called. Mix plans the sources, runs those that need it
 * through the air and near-field filters side by side in lanes, and describes every contribution
 * as a row for one final mixing kernel. Slots carry gains and filter memory between blocks, so a
 * source must keep its slot while it plays, and Reset clears them all.
 */
#include "AmbisonicsSourceMixer.h"

#include "AmbisonicsFormat.h"
#include "Kernels/KernelLevel.h"
#include "Kernels/KernelTable.h"
#include "Assertions/AssertionMacros.h"
#include "SphericalHarmonicCalculator.h"
#include "SphericalHarmonics/DirectionGains.h"
#include "Sources/AirAbsorption.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace SoundFieldRendering
{
	namespace
	{
		constexpr int32 MaxNearDegrees = MaxAmbisonicOrder; // degrees 1 to 5 have filters
		constexpr int32 NumAirSections = 2;
		constexpr int32 MaxNearSections = FNearFieldSections::MaxSections;
		// The largest block of scratch, MaxSources × MaxFrames floats, that Prepare takes.
		constexpr int64 MaxScratchFloats = int64(1) << 26;

		enum class ESourceKind : uint8
		{
			Point, // its own samples into the mix
			Air,   // through the air sections
			Near,  // through the air sections (when the model has them), then per degree
		};

		// A level listener facing ahead, as the program's pan places a source.
		const FAmbixRadians LevelListener{0.0, std::acos(0.0)};

		// Infinity and NaN are refused along with bad ranges, and the curve is compared value by
		// value because an enum can hold a number outside its list. A rolloff of 0 is allowed, and
		// so is a maximum distance equal to the reference distance.
		bool IsValidModel(const FAmbisonicsDistanceModel& Model)
		{
			const bool bCurve = Model.Curve == EAmbisonicsDistanceCurve::None
				|| Model.Curve == EAmbisonicsDistanceCurve::Inverse || Model.Curve == EAmbisonicsDistanceCurve::Linear
				|| Model.Curve == EAmbisonicsDistanceCurve::Exponential;
			return bCurve && std::isfinite(Model.ReferenceDistance) && Model.ReferenceDistance > 0.0f
				&& std::isfinite(Model.MaximumDistance) && Model.MaximumDistance >= Model.ReferenceDistance
				&& std::isfinite(Model.Rolloff) && Model.Rolloff >= 0.0f && std::isfinite(Model.NearFieldRadius)
				&& Model.NearFieldRadius > 0.0f;
		}
	}

	// Slots are the only per-source memory that lasts from block to block. Plans, lanes, rows and
	// sample buffers are scratch that Mix rewrites, sized once in Prepare so that Mix never has to
	// grow them.
	struct FAmbisonicsSourceMixer::FImpl
	{
		struct FSlot
		{
			bool bActive = false;    // played in the last block: LastGains hold its gains then
			bool bSeen = false;      // given in this block
			bool bNearField = false; // its near-field states are running
			// Zero for a fresh slot, which is what makes a new source fade in from silence.
			float LastGains[MaxAmbisonicChannels] = {};
			float AirState[NumAirSections][2] = {};
			// Indexed directly by degree; degree 0 has no near-field filter, so filters start at
			// row 1.
			float NearState[MaxNearDegrees + 1][MaxNearSections][2] = {};
		};

		// One source of this block as Mix plans it.
		struct FPlan
		{
			int32 Slot = 0;
			int32 Index = 0; // its point row, or its lane among the filtered sources
			ESourceKind Kind = ESourceKind::Point;
			bool bStopping = false;
			const float* Samples = nullptr;
			float Gains[MaxAmbisonicChannels] = {}; // this block's end gains
			FFilterSection Air[NumAirSections];
			FNearFieldSections Near[MaxNearDegrees + 1];
		};

		FAmbisonicsDistanceModel Model;
		double SampleRate = 48000.0;
		FAirAbsorptionTable AirTable;

		std::vector<FSlot> Slots;
		std::vector<FPlan> Plans;
		std::vector<int32> Lanes; // source plan of each filtered lane: near-field sources first

		std::vector<float> Times;         // t of each frame
		std::vector<float> OneMinusTimes; // 1 − t
		std::vector<float> PointA;        // [row][frame]
		std::vector<float> PointB;
		std::vector<float> Staged;        // [frame][lane]: the filtered sources' samples, then their B weights
		std::vector<float> AirOut;        // [frame][lane]: after the air sections, then their B weights
		// The filtered samples weighted by 1 − t, kept apart because the B weights overwrite their
		// source buffer.
		std::vector<float> AirA;
		std::vector<float> NearOut[MaxNearDegrees + 1];
		std::vector<float> NearA[MaxNearDegrees + 1];
		std::vector<float> AirCoefficients; // [section][5][lane]
		std::vector<float> AirStates;       // [section][2][lane]
		std::vector<float> NearCoefficients[MaxNearDegrees + 1];
		std::vector<float> NearStates[MaxNearDegrees + 1];
		std::vector<float> RowGains; // [row][G0, G1]
		std::vector<FSourceMixRow> Rows;
	};

	FAmbisonicsSourceMixer::FAmbisonicsSourceMixer() = default;

	FAmbisonicsSourceMixer::~FAmbisonicsSourceMixer()
	{
		delete Impl;
	}

	bool FAmbisonicsSourceMixer::Prepare(int32 InMaxSources, int32 InOrder, int32 InMaxFrames, float InSampleRate,
		const FAmbisonicsDistanceModel& InModel)
	{
		// The old state goes before the arguments are checked, so a failed Prepare leaves the
		// mixer unprepared and Mix refuses to run. A successful one also forgets every playing
		// source.
		delete Impl;
		Impl = nullptr;
		MaxSources = 0;
		MaxFrames = 0;
		NumChannels = 0;
		// The product is taken in 64 bits: 65536 sources of 65536 frames would wrap to 0 in 32
		// bits and pass. 1024 sources of 65536 frames is exactly the limit and is accepted.
		const bool bValid = InMaxSources >= 1 && InMaxFrames >= 1 && InOrder >= 0 && InOrder <= MaxAmbisonicOrder
			&& int64(InMaxSources) * InMaxFrames <= MaxScratchFloats && std::isfinite(InSampleRate)
			&& InSampleRate > 0.0f && IsValidModel(InModel);
		if (!VY_CHECKF(bValid, "Prepare(MaxSources, Order, MaxFrames, SampleRate, Model): %d, %d, %d, %g", InMaxSources,
				InOrder, InMaxFrames, static_cast<double>(InSampleRate)))
		{
			return false;
		}
		Impl = new FImpl;
		Order = InOrder;
		NumChannels = NumChannelsOfOrder(InOrder);
		MaxSources = InMaxSources;
		MaxFrames = InMaxFrames;
		Impl->Model = InModel;
		Impl->SampleRate = InSampleRate;
		// Without air absorption the table stays empty; Mix looks it up under the same flag.
		if (InModel.bAirAbsorption)
		{
			Impl->AirTable.Prepare(InSampleRate, InModel.MaximumDistance);
		}
		const size_t Sources = size_t(MaxSources);
		const size_t Block = Sources * size_t(MaxFrames);
		Impl->Slots.resize(Sources);
		Impl->Plans.resize(Sources);
		Impl->Lanes.resize(Sources);
		Impl->Times.resize(MaxFrames);
		Impl->OneMinusTimes.resize(MaxFrames);
		Impl->PointA.resize(Block);
		Impl->PointB.resize(Block);
		Impl->Staged.resize(Block);
		Impl->AirOut.resize(Block);
		Impl->AirA.resize(Block);
		Impl->AirCoefficients.resize(NumAirSections * 5 * Sources);
		Impl->AirStates.resize(NumAirSections * 2 * Sources);
		for (int32 Degree = 1; Degree <= Order; ++Degree)
		{
			Impl->NearOut[Degree].resize(Block);
			Impl->NearA[Degree].resize(Block);
			// Room for the largest section count at every degree, although a low degree uses
			// fewer.
			Impl->NearCoefficients[Degree].resize(MaxNearSections * 5 * Sources);
			Impl->NearStates[Degree].resize(MaxNearSections * 2 * Sources);
		}
		// A near-field source needs one row for degree 0 and one for each higher degree, so at
		// order 3 it takes four. The other kinds take a single row.
		const size_t MaxRows = Sources * size_t(Order + 1);
		Impl->RowGains.resize(MaxRows * 2 * NumChannels);
		Impl->Rows.resize(MaxRows);
		return true;
	}

	// Keeps all storage and clears only the slots, so every source in the next block fades in from
	// silence with empty filter memory.
	void FAmbisonicsSourceMixer::Reset()
	{
		if (Impl)
		{
			for (FImpl::FSlot& Slot : Impl->Slots)
			{
				Slot = FImpl::FSlot{};
			}
		}
	}

	namespace
	{
		// Section Section's coefficients at lane Lane of a [section][5][lane] array.
		void PutSection(float* Coefficients, int32 Stride, int32 Section, int32 Lane, const FFilterSection& Values)
		{
			// The five coefficients of a section lie Stride apart, so neighbouring lanes sit next
			// to each other. With a stride of 32, section 1 and lane 3, B0 is at 163 and A2 at
			// 291.
			float* Row = Coefficients + static_cast<int64>(Section) * 5 * Stride + Lane;
			Row[0] = Values.B0;
			Row[Stride] = Values.B1;
			Row[2 * Stride] = Values.B2;
			Row[3 * Stride] = Values.A1;
			Row[4 * Stride] = Values.A2;
		}

		// Moves one source's filter memory between its slot and its lane, in the direction
		// bToLanes gives. Lanes are dealt out anew each block, so the memory has to live in the
		// slot in between.
		void CopyState(float (*Slot)[2], float* States, int32 Stride, int32 NumSections, int32 Lane, bool bToLanes)
		{
			for (int32 Section = 0; Section < NumSections; ++Section)
			{
				for (int32 Element = 0; Element < 2; ++Element)
				{
					// With a stride of 32, section 1, element 0 and lane 3 land at index 67.
					float& Lanes = States[(static_cast<int64>(Section) * 2 + Element) * Stride + Lane];
					if (bToLanes)
					{
						Lanes = Slot[Section][Element];
					}
					else
					{
						Slot[Section][Element] = Lanes;
					}
				}
			}
		}
	}

	// Returns false only when the call as a whole is unusable, and then before the bus or any slot
	// is touched. A single bad source is reported and skipped while the rest still play and the
	// result stays true.
	bool FAmbisonicsSourceMixer::Mix(const FAmbisonicsSourceBlock* Sources, int32 NumSources, int32 NumFrames, float* Bus)
	{
		if (!VY_CHECK(Impl && Bus && NumFrames >= 0 && NumFrames <= MaxFrames && NumSources >= 0
				&& (Sources || NumSources == 0)))
		{
			return false;
		}
		if (!VY_CHECKF(NumSources <= MaxSources, "%d sources for %d slots", NumSources, MaxSources))
		{
			return false;
		}
		FImpl& M = *Impl;
		const FKernelTable& Kernels = GetKernels();
		const int32 Stride = MaxSources;

		for (FImpl::FSlot& Slot : M.Slots)
		{
			Slot.bSeen = false;
		}

		// Plan every source: its end gains, kind and filters; bad ones reported and left out.
		int32 NumPlans = 0;
		int32 NumNear = 0;
		int32 NumAirOnly = 0;
		for (int32 Index = 0; Index < NumSources; ++Index)
		{
			const FAmbisonicsSourceBlock& Source = Sources[Index];
			if (!VY_CHECKF(Source.Slot >= 0 && Source.Slot < MaxSources, "source %d: slot %d", Index, Source.Slot))
			{
				continue;
			}
			FImpl::FSlot& Slot = M.Slots[Source.Slot];
			// The first source to name a slot wins. Two plans on one slot would both start from
			// the same filter memory and overwrite each other's when saving.
			if (!VY_CHECKF(!Slot.bSeen, "source %d: slot %d given twice in one block", Index, Source.Slot))
			{
				continue;
			}
			// Set before the source itself is checked, so an unplayable one still holds its slot:
			// a later duplicate is refused, and the sweep below does not wipe the slot's filter
			// memory.
			Slot.bSeen = true;
			const FAmbisonicsSourceParameters& P = Source.Parameters;
			const bool bFinite = std::isfinite(P.Direction.Azimuth) && std::isfinite(P.Direction.Elevation)
				&& std::isfinite(P.Gain) && std::isfinite(P.Spread) && std::isfinite(P.Distance);
			// The checks stop at the first failure, so each bad source gives one report, and the
			// distance is compared only once it is known to be finite.
			const bool bPlayable = VY_CHECKF(Source.Samples, "source %d: no samples", Index)
				&& VY_CHECKF(bFinite, "source %d: a parameter is not finite", Index)
				&& VY_CHECKF(P.Distance >= 0.0f, "source %d: distance %g", Index, static_cast<double>(P.Distance));
			if (!bPlayable)
			{
				// Silent for the block; the next one fades in from silence.
				std::memset(Slot.LastGains, 0, sizeof(Slot.LastGains));
				if (Source.bStopping)
				{
					Slot = FImpl::FSlot{};
					// Clearing the slot also cleared this mark, which the duplicate check still
					// needs for the rest of the block.
					Slot.bSeen = true;
				}
				continue;
			}

			// Cannot run past the end: there is at most one plan per source, and NumSources was
			// checked against MaxSources.
			FImpl::FPlan& Plan = M.Plans[NumPlans++];
			Plan.Slot = Source.Slot;
			Plan.Samples = Source.Samples;
			Plan.bStopping = Source.bStopping;
			if (!Slot.bActive)
			{
				Slot = FImpl::FSlot{};
				Slot.bSeen = true;
			}
			if (Source.bStopping)
			{
				// A stopping source is still played for this block, gliding from its last gains
				// down to zero; its slot is freed at the end.
				std::memset(Plan.Gains, 0, sizeof(Plan.Gains));
			}
			else
			{
				float DegreeGains[MaxAmbisonicOrder + 1];
				ComputeSpreadDegreeGains(P.Spread, Order, DegreeGains);
				// Gain and distance are combined in double, and the spread is added per degree
				// below, so each degree's scale is rounded to float once.
				const double Scale = static_cast<double>(P.Gain) * ComputeDistanceGain(M.Model, P.Distance);
				WriteDirectionGains(LevelListener, P.Direction, Order, Plan.Gains);
				for (int32 Degree = 0; Degree <= Order; ++Degree)
				{
					const float DegreeScale = static_cast<float>(Scale * DegreeGains[Degree]);
					// A degree's channels run from the channel count of the order below up to its
					// own; with (n + 1)² channels, degree 2 covers 4 to 8.
					for (int32 Channel = NumChannelsOfOrder(Degree - 1); Channel < NumChannelsOfOrder(Degree); ++Channel)
					{
						Plan.Gains[Channel] = Plan.Gains[Channel] * DegreeScale;
					}
				}
			}
			// At order 0 there is no degree to filter, so a near-field request falls back to the
			// air or point path.
			const bool bNear = P.bNearField && Order >= 1;
			Plan.Kind = bNear ? ESourceKind::Near : M.Model.bAirAbsorption ? ESourceKind::Air : ESourceKind::Point;
			if (M.Model.bAirAbsorption)
			{
				// Looked up for stopping sources too, since their fade-out still passes through
				// the filters. Beyond the maximum distance the filter no longer changes.
				M.AirTable.Lookup(std::min(P.Distance, M.Model.MaximumDistance), Plan.Air[0], Plan.Air[1]);
			}
			if (bNear)
			{
				// Near field switched on while the source plays must not start from memory left
				// over from an earlier near-field stretch. The flag is updated only after this
				// test.
				if (!Slot.bNearField)
				{
					std::memset(Slot.NearState, 0, sizeof(Slot.NearState));
				}
				for (int32 Degree = 1; Degree <= Order; ++Degree)
				{
					// A distance of 0 passes the checks above, so this floor keeps the design's
					// distance positive.
					DesignNearFieldSections(Degree, std::max(static_cast<double>(P.Distance), 1e-6),
						M.Model.NearFieldRadius, M.SampleRate, Plan.Near[Degree]);
				}
			}
			Slot.bNearField = bNear;
			NumNear += bNear ? 1 : 0;
			NumAirOnly += Plan.Kind == ESourceKind::Air ? 1 : 0;
		}
		// A slot that played and was left out of this block stops at once.
		for (FImpl::FSlot& Slot : M.Slots)
		{
			// Can only be decided after all sources have been read, when bSeen is final.
			if (!Slot.bSeen && Slot.bActive)
			{
				Slot = FImpl::FSlot{};
			}
		}

		// Lanes of the filtered sources, near-field ones first; rows of the point sources.
		{
			int32 NextNear = 0;
			// Air-only lanes follow the near-field ones: with two near-field and three air-only
			// sources they are lanes 2 to 4. The air filters can then cover all lanes and the
			// near-field filters just the first NumNear, in the same buffers.
			int32 NextAir = NumNear;
			int32 NextPoint = 0;
			for (int32 PlanIndex = 0; PlanIndex < NumPlans; ++PlanIndex)
			{
				FImpl::FPlan& Plan = M.Plans[PlanIndex];
				Plan.Index = Plan.Kind == ESourceKind::Near ? NextNear++
					: Plan.Kind == ESourceKind::Air         ? NextAir++
															: NextPoint++;
				if (Plan.Kind != ESourceKind::Point)
				{
					M.Lanes[Plan.Index] = PlanIndex;
				}
			}
		}
		const int32 NumFiltered = NumNear + NumAirOnly;

		// Each frame's place along the glide.
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			// Five frames give t = 0, 0.25, 0.5, 0.75 and 1, so the block ends exactly on its new
			// gains. A block of one frame has no room to glide and takes t = 1 at once.
			const double Last = NumFrames > 1 ? static_cast<double>(NumFrames - 1) : 1.0;
			// Counted from the end rather than subtracted from the rounded t, so both weights are
			// rounded only once and the last is exactly 0.
			const int32 FromEnd = NumFrames > 1 ? NumFrames - 1 - Frame : 0;
			M.Times[Frame] = static_cast<float>((NumFrames > 1 ? Frame : 1) / Last);
			M.OneMinusTimes[Frame] = static_cast<float>(FromEnd / Last);
		}

		// The filtered sources: staged frame by frame, through the air sections, then per degree.
		float* Filtered = M.Staged.data();
		if (NumFiltered > 0)
		{
			for (int32 Lane = 0; Lane < NumFiltered; ++Lane)
			{
				const float* Samples = M.Plans[M.Lanes[Lane]].Samples;
				for (int32 Frame = 0; Frame < NumFrames; ++Frame)
				{
					// Turned from one array per source into frames of adjacent lanes, the layout
					// FilterLanes works on.
					M.Staged[static_cast<int64>(Frame) * Stride + Lane] = Samples[Frame];
				}
			}
			if (M.Model.bAirAbsorption)
			{
				for (int32 Lane = 0; Lane < NumFiltered; ++Lane)
				{
					const FImpl::FPlan& Plan = M.Plans[M.Lanes[Lane]];
					for (int32 Section = 0; Section < NumAirSections; ++Section)
					{
						PutSection(M.AirCoefficients.data(), Stride, Section, Lane, Plan.Air[Section]);
					}
					CopyState(M.Slots[Plan.Slot].AirState, M.AirStates.data(), Stride, NumAirSections, Lane, true);
				}
				Kernels.FilterLanes(NumFrames, NumFiltered, Stride, NumAirSections, M.AirCoefficients.data(),
					M.AirStates.data(), M.Staged.data(), Stride, M.AirOut.data(), Stride);
				// From here on the later steps read the air output; without air absorption they
				// read the staged samples directly.
				Filtered = M.AirOut.data();
			}
			for (int32 Degree = 1; Degree <= Order && NumNear > 0; ++Degree)
			{
				// Each second-order section covers two degrees, and an odd one left over takes a
				// section of its own: degrees 1 and 2 need one, 3 and 4 two, and 5 three.
				const int32 NumSections = (Degree + 1) / 2;
				for (int32 Lane = 0; Lane < NumNear; ++Lane)
				{
					const FImpl::FPlan& Plan = M.Plans[M.Lanes[Lane]];
					for (int32 Section = 0; Section < NumSections; ++Section)
					{
						PutSection(M.NearCoefficients[Degree].data(), Stride, Section, Lane, Plan.Near[Degree].Sections[Section]);
					}
					CopyState(M.Slots[Plan.Slot].NearState[Degree], M.NearStates[Degree].data(), Stride, NumSections,
						Lane, true);
				}
				// Every degree filters the same unweighted input, so Filtered must not be weighted
				// until this loop is done.
				Kernels.FilterLanes(NumFrames, NumNear, Stride, NumSections, M.NearCoefficients[Degree].data(),
					M.NearStates[Degree].data(), Filtered, Stride, M.NearOut[Degree].data(), Stride);
				// The A weights come first because the B weights are written over the buffer both
				// are made from.
				Kernels.FrameWeights(NumFrames, NumNear, Stride, M.NearOut[Degree].data(), M.OneMinusTimes.data(),
					M.NearA[Degree].data());
				Kernels.FrameWeights(NumFrames, NumNear, Stride, M.NearOut[Degree].data(), M.Times.data(),
					M.NearOut[Degree].data());
			}
			// This pair also serves degree 0 of the near-field sources. The second call works in
			// place, so the order matters here as well.
			Kernels.FrameWeights(NumFrames, NumFiltered, Stride, Filtered, M.OneMinusTimes.data(), M.AirA.data());
			Kernels.FrameWeights(NumFrames, NumFiltered, Stride, Filtered, M.Times.data(), Filtered);
		}

		// The rows, in the order the sources came.
		int32 NumRows = 0;
		auto AddRow = [&](const float* A, const float* B, int64 FrameStride, const FImpl::FPlan& Plan,
						  const FImpl::FSlot& Slot, int32 FirstChannel, int32 EndChannel) {
			float* Gains = M.RowGains.data() + static_cast<int64>(NumRows) * 2 * NumChannels;
			// Channels outside the row's range keep zero gains at both ends, so a row for one
			// degree adds nothing to the others.
			std::memset(Gains, 0, sizeof(float) * 2 * NumChannels);
			for (int32 Channel = FirstChannel; Channel < EndChannel; ++Channel)
			{
				// A goes with the old gain and B with the new one. Going from 0.2 to 0.6 at t =
				// 0.25 gives 0.75 · 0.2 + 0.25 · 0.6 = 0.3 times the sample.
				Gains[Channel] = Slot.LastGains[Channel];
				Gains[NumChannels + Channel] = Plan.Gains[Channel];
			}
			M.Rows[NumRows++] = FSourceMixRow{A, B, FrameStride, Gains};
		};
		for (int32 PlanIndex = 0; PlanIndex < NumPlans; ++PlanIndex)
		{
			const FImpl::FPlan& Plan = M.Plans[PlanIndex];
			const FImpl::FSlot& Slot = M.Slots[Plan.Slot];
			if (Plan.Kind == ESourceKind::Point)
			{
				float* A = M.PointA.data() + static_cast<int64>(Plan.Index) * MaxFrames;
				float* B = M.PointB.data() + static_cast<int64>(Plan.Index) * MaxFrames;
				// Point sources have no filter memory to run side by side, so each is weighted
				// straight from the caller's samples into its own row of consecutive frames.
				Kernels.FrameWeights(NumFrames, 1, 1, Plan.Samples, M.OneMinusTimes.data(), A);
				Kernels.FrameWeights(NumFrames, 1, 1, Plan.Samples, M.Times.data(), B);
				AddRow(A, B, 1, Plan, Slot, 0, NumChannels);
			}
			else if (Plan.Kind == ESourceKind::Air)
			{
				// The row starts at the source's lane and steps by Stride from frame to frame, so
				// nothing is copied back out of the lane layout.
				AddRow(M.AirA.data() + Plan.Index, Filtered + Plan.Index, Stride, Plan, Slot, 0, NumChannels);
			}
			else
			{
				// Degree 0 has no near-field filter and takes the signal from before those
				// filters, for channel 0 alone.
				AddRow(M.AirA.data() + Plan.Index, Filtered + Plan.Index, Stride, Plan, Slot, 0, 1);
				for (int32 Degree = 1; Degree <= Order; ++Degree)
				{
					AddRow(M.NearA[Degree].data() + Plan.Index, M.NearOut[Degree].data() + Plan.Index, Stride, Plan, Slot,
						NumChannelsOfOrder(Degree - 1), NumChannelsOfOrder(Degree));
				}
			}
		}
		// LastGains has been copied into the rows by now, so the slots can be updated afterwards.
		Kernels.SourceMix(NumFrames, NumChannels, NumRows, M.Rows.data(), Bus);

		// What the next block starts from.
		for (int32 Lane = 0; Lane < NumFiltered; ++Lane)
		{
			const FImpl::FPlan& Plan = M.Plans[M.Lanes[Lane]];
			FImpl::FSlot& Slot = M.Slots[Plan.Slot];
			if (M.Model.bAirAbsorption)
			{
				CopyState(Slot.AirState, M.AirStates.data(), Stride, NumAirSections, Lane, false);
			}
			// Near-field lanes come first, so the lane number alone tells whether there is
			// near-field memory to save.
			for (int32 Degree = 1; Lane < NumNear && Degree <= Order; ++Degree)
			{
				CopyState(Slot.NearState[Degree], M.NearStates[Degree].data(), Stride, (Degree + 1) / 2, Lane, false);
			}
		}
		for (int32 PlanIndex = 0; PlanIndex < NumPlans; ++PlanIndex)
		{
			const FImpl::FPlan& Plan = M.Plans[PlanIndex];
			FImpl::FSlot& Slot = M.Slots[Plan.Slot];
			if (Plan.bStopping)
			{
				// Runs after the filter memory was saved, so the slot ends up fully empty and its
				// next source starts from silence.
				Slot = FImpl::FSlot{};
				continue;
			}
			// The glide ended exactly on these gains, so starting the next block from them leaves
			// no step.
			std::memcpy(Slot.LastGains, Plan.Gains, sizeof(float) * NumChannels);
			// From now on, leaving this slot out of a block makes the sweep in Mix clear it.
			Slot.bActive = true;
		}
		return true;
	}
}
