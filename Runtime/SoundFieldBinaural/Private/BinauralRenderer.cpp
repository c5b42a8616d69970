/*
 * Renders a stream of Ambisonic frames to stereo through a set of filters while following the
 * head's orientation. Process cuts its block into pieces of at most one partition, turns each
 * against the head and passes it to Feed, which fills the convolver's partition while handing out
 * the result of the one before. Prepare has to succeed first; until then Process writes silence
 * and the numeric getters return 0. An orientation set between blocks takes effect in the next
 * Process.
 */
#include "BinauralRenderer.h"

#include "AmbisonicsFormat.h"
#include "AmbisonicsRotation.h"
#include "PartitionedConvolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
	// The filters' shape for their own order, and every tap a finite number.
	bool AreWellFormed(const FBinauralFilters& Filters)
	{
		// The size is two ears times channels times taps: order 1 with 256 taps needs 2 * 4 * 256
		// = 2048 values. The range tests come first, so the product is formed only from positive
		// counts.
		return Filters.Order >= 1 && Filters.Order <= SoundFieldRendering::MaxAmbisonicOrder && Filters.NumTaps >= 1 && Filters.SampleRate > 0
			&& Filters.Taps.size() == static_cast<std::size_t>(2) * Filters.GetNumChannels() * Filters.NumTaps
			&& std::all_of(Filters.Taps.begin(), Filters.Taps.end(), [](float Tap) { return std::isfinite(Tap); });
	}

	using FQuat = Vy::Math::TQuat<double>;

	// Equals the inverse rotation only for a unit quaternion, so head orientations must be
	// normalised.
	FQuat Conjugate(const FQuat& Q)
	{
		return FQuat(-Q.X, -Q.Y, -Q.Z, Q.W);
	}
}

struct FBinauralRenderer::FState
{
	int32 Order = 0;
	int32 SampleRate = 0;
	int32 NumTaps = 0;
	int32 Fill = 0; // frames of the current partition already taken
	FPartitionedConvolver Convolver;
	std::vector<float> Output; // [ear][P]: the previous partition's output, handed out as the next fills
	FAmbisonicsRotator Rotator;
	std::vector<float> Rotated; // [frame][channel], P frames
	FQuat Head; // at the start of the next Process
	FQuat NextHead; // at its end

	void Feed(const float* InAmbisonics, float* OutStereo, int32 NumFrames);
};

FBinauralRenderer::FBinauralRenderer() = default;
FBinauralRenderer::~FBinauralRenderer() = default;

// The old state goes first, so a failed call leaves the renderer unprepared. The new state is
// built aside and moved in only once it is complete.
bool FBinauralRenderer::Prepare(const FBinauralFilters& Filters, int32 PartitionFrames, std::string& OutError)
{
	State.reset();
	if (!AreWellFormed(Filters))
	{
		OutError = "binaural renderer: the filters are empty, malformed or not finite";
		return false;
	}
	auto NewState = std::make_unique<FState>();
	if (!NewState->Convolver.Prepare(Filters.GetNumChannels(), PartitionFrames, Filters.NumTaps))
	{
		OutError = "binaural renderer: the partition must be an even number of frames from 16 to 8192, not "
			+ std::to_string(PartitionFrames);
		return false;
	}
	NewState->Order = Filters.Order;
	NewState->SampleRate = Filters.SampleRate;
	NewState->NumTaps = Filters.NumTaps;
	const int32 Partition = NewState->Convolver.GetPartitionFrames();
	NewState->Output.assign(2 * static_cast<std::size_t>(Partition), 0.0f);
	NewState->Rotated.assign(static_cast<std::size_t>(Partition) * Filters.GetNumChannels(), 0.0f);
	NewState->Convolver.LoadFilters(Filters, false);
	State = std::move(NewState);
	OutError.clear();
	return true;
}

bool FBinauralRenderer::IsPrepared() const
{
	return State != nullptr;
}

int32 FBinauralRenderer::GetOrder() const
{
	return State ? State->Order : 0;
}

int32 FBinauralRenderer::GetNumChannels() const
{
	return State ? (State->Order + 1) * (State->Order + 1) : 0;
}

// One partition, because Feed hands out a partition's result only while the next one fills.
int32 FBinauralRenderer::GetLatencyFrames() const
{
	return State ? State->Convolver.GetPartitionFrames() : 0;
}

int32 FBinauralRenderer::GetFilterTaps() const
{
	return State ? State->NumTaps : 0;
}

// Order and rate must match the prepared ones, and the length must fit the convolver. A refusal
// leaves the running filters as they were.
bool FBinauralRenderer::SwapFilters(const FBinauralFilters& Filters)
{
	if (!State || !AreWellFormed(Filters) || Filters.Order != State->Order || Filters.SampleRate != State->SampleRate
		|| Filters.NumTaps > State->Convolver.GetMaxTaps())
	{
		return false;
	}
	State->Convolver.LoadFilters(Filters, true);
	return true;
}

// With bTurn the next Process glides from the current orientation to this one; without it both
// ends are set and the change is immediate. Of several calls before one Process, the last target
// wins.
void FBinauralRenderer::SetHeadOrientation(const Vy::Math::TQuat<double>& Orientation, bool bTurn)
{
	if (State)
	{
		State->NextHead = Orientation;
		if (!bTurn)
		{
			State->Head = Orientation;
		}
	}
}

void FBinauralRenderer::Process(const float* InAmbisonics, float* OutStereo, int32 NumFrames)
{
	if (OutStereo == nullptr || NumFrames <= 0)
	{
		return;
	}
	// Returning here leaves Head where it was, so a pending turn waits for the next block that has
	// input.
	if (!State || InAmbisonics == nullptr)
	{
		std::fill(OutStereo, OutStereo + 2 * static_cast<std::size_t>(NumFrames), 0.0f);
		return;
	}
	// The field turned by the inverse of the head's turn, a partition at a time, every frame
	// through the rotator (also at rest: it counts the stream's frames, on which a turn's
	// matrices lie). Each piece starts where the one before ended, bit for bit, so the rotator
	// carries its turn on across them.
	const int32 PartitionFrames = State->Convolver.GetPartitionFrames();
	const int32 NumChannels = State->Convolver.GetNumInputs();
	for (int32 Done = 0; Done < NumFrames; Done += PartitionFrames)
	{
		const int32 Count = std::min(PartitionFrames, NumFrames - Done);
		const FQuat Start = Done == 0 ? State->Head : Vy::Math::Slerp(State->Head, State->NextHead, static_cast<double>(Done) / NumFrames);
		// The last piece takes the target itself rather than an interpolated value, so it ends
		// exactly where the next block starts. With 256-frame partitions, a block of 600 is cut
		// into 256, 256 and 88 frames, with inner boundaries at 256/600 and 512/600 of the turn.
		const FQuat End = Done + Count == NumFrames ? State->NextHead
			: Vy::Math::Slerp(State->Head, State->NextHead, static_cast<double>(Done + Count) / NumFrames);
		State->Rotator.Rotate(InAmbisonics + static_cast<std::size_t>(Done) * NumChannels, Count * NumChannels,
			State->Rotated.data(), static_cast<int32>(State->Rotated.size()), NumChannels, Conjugate(Start), Conjugate(End));
		State->Feed(State->Rotated.data(), OutStereo + 2 * static_cast<std::size_t>(Done), Count);
	}
	// Without a new orientation the next block has equal ends and the head rests.
	State->Head = State->NextHead;
}

// Block sizes need not match the partition, as Fill carries the position over between calls. With
// a partition of 256 and Fill at 200, 100 frames go in as 56, which completes the partition, and
// then 44, which leaves Fill at 44.
void FBinauralRenderer::FState::Feed(const float* InAmbisonics, float* OutStereo, int32 NumFrames)
{
	const int32 PartitionFrames = Convolver.GetPartitionFrames();
	const int32 NumChannels = Convolver.GetNumInputs();
	int32 Done = 0;
	while (Done < NumFrames)
	{
		const int32 Count = std::min(NumFrames - Done, PartitionFrames - Fill);
		Convolver.TakeFrames(InAmbisonics + static_cast<std::size_t>(Done) * NumChannels, Fill, Count);
		// Read at the same position the input was just written to, which makes the delay exactly
		// one partition whatever the block sizes.
		const float* Left = Output.data() + Fill;
		const float* Right = Left + PartitionFrames;
		float* Target = OutStereo + 2 * static_cast<std::size_t>(Done);
		for (int32 Frame = 0; Frame < Count; ++Frame)
		{
			Target[2 * Frame] = Left[Frame];
			Target[2 * Frame + 1] = Right[Frame];
		}
		Fill += Count;
		Done += Count;
		if (Fill == PartitionFrames)
		{
			// Overwrites Output, so it must wait until the last frame of the previous result has
			// been copied out above.
			Convolver.Process(Output.data(), Output.data() + PartitionFrames);
			Fill = 0;
		}
	}
}

// Restarts the stream at a partition boundary. Head and NextHead are kept, so a turn still pending
// runs in the next Process.
void FBinauralRenderer::Reset()
{
	if (State)
	{
		State->Convolver.Reset();
		State->Fill = 0;
		// Feed would otherwise hand out the old stream's last result during the first partition.
		std::fill(State->Output.begin(), State->Output.end(), 0.0f);
	}
}
