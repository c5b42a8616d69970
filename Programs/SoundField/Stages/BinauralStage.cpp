/*
 * Renders blocks of ambisonics to headphone stereo whose first frame answers the input's first.
 * The constructor prepares the renderer and takes its latency as the number of output frames to
 * discard. Render turns the head, cuts surplus channels and renders, while Beside and HeadLocked
 * samples wait in a queue until the output frames they belong to come out. Flush feeds silence to
 * fetch the late frames and adds what the queue still holds for them.
 */
#include "BinauralStage.h"

#include "AmbisonicsRotation.h"

#include "ProgramError.h"

#include <algorithm>

namespace
{
	constexpr int32 PartitionFrames = 256;
}

Vy::Math::TQuat<double> HeadOfListener(const Vy::Math::TQuat<double>& Listener)
{
	return ListenerHeadInFieldAxes(Listener);
}

void PrepareBinauralRenderer(const FBinauralStageOptions& Options, int32 SampleRate, FBinauralRenderer& Renderer)
{
	FHrtfSet Set;
	std::string Error;
	if (!LoadSofaHrtfSet(Options.Sofa, SampleRate, Set, Error))
	{
		throw FProgramError(Error);
	}
	FBinauralDesignOptions Design;
	Design.Order = Options.Order;
	Design.Method = Options.Design;
	FBinauralFilters Filters;
	if (!DesignBinauralFilters(Set, Design, Filters, Error) || !Renderer.Prepare(Filters, PartitionFrames, Error))
	{
		throw FProgramError(Error);
	}
}

FBinauralStage::FBinauralStage(const FBinauralStageOptions& Options, int32 SampleRate)
{
	PrepareBinauralRenderer(Options, SampleRate, Renderer);
	FramesToDrop = Renderer.GetLatencyFrames();
}

void FBinauralStage::RenderFrames(const float* Input, int32 NumFrames, AlignedFloatBuffer& OutStereo)
{
	Rendered.Reset();
	Rendered.AddZeroed(2 * NumFrames);
	Renderer.Process(Input, Rendered.GetData(), NumFrames);
	// The count runs on across blocks, since the latency may exceed one: with 300 frames to drop
	// and blocks of 256, the first block yields nothing, the second drops 44 and yields 212.
	const int32 Dropped = std::min(FramesToDrop, NumFrames);
	FramesToDrop -= Dropped;
	OutStereo.Reset();
	OutStereo.Append(Rendered.GetData() + 2 * Dropped, 2 * (NumFrames - Dropped));
}

void FBinauralStage::SetStartingListener(const Vy::Math::TQuat<double>& Listener)
{
	Renderer.SetHeadOrientation(HeadOfListener(Listener), false);
}

void FBinauralStage::AddBeside(AlignedFloatBuffer& OutStereo)
{
	const int32 Count = std::min(OutStereo.Num(), Waiting.Num());
	for (int32 Sample = 0; Sample < Count; ++Sample)
	{
		OutStereo[Sample] += Waiting[Sample];
	}
	std::copy(Waiting.GetData() + Count, Waiting.GetData() + Waiting.Num(), Waiting.GetData());
	Waiting.SetNumZeroed(Waiting.Num() - Count);
}

void FBinauralStage::Render(const AlignedFloatBuffer& Ambisonics, int32 NumChannels, const Vy::Math::TQuat<double>& Listener,
	AlignedFloatBuffer& OutStereo, const AlignedFloatBuffer* Beside, const AlignedFloatBuffer* HeadLocked)
{
	Renderer.SetHeadOrientation(HeadOfListener(Listener));
	const int32 Used = Renderer.GetNumChannels();
	const int32 NumFrames = Ambisonics.Num() / NumChannels;
	if (NumChannels == Used)
	{
		RenderFrames(Ambisonics.GetData(), NumFrames, OutStereo);
	}
	else
	{
		Truncated.Reset();
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			Truncated.Append(Ambisonics.GetData() + Frame * NumChannels, Used);
		}
		RenderFrames(Truncated.GetData(), NumFrames, OutStereo);
	}
	if (Beside != nullptr || HeadLocked != nullptr)
	{
		// The queue carries no frame numbers, so it stays in step with the output only while every
		// block brings its full 2 * NumFrames samples.
		const int32 First = Waiting.Num();
		if (Beside != nullptr)
		{
			Waiting.Append(Beside->GetData(), std::min(Beside->Num(), 2 * NumFrames));
			const float Share = 1.0f / static_cast<float>(Renderer.GetOrder() + 1);
			// Starts at First so that samples left from earlier blocks are not scaled twice; at
			// order 3 the share is 1/4.
			for (int32 Sample = First; Sample < Waiting.Num(); ++Sample)
			{
				Waiting[Sample] *= Share;
			}
		}
		if (HeadLocked != nullptr)
		{
			const int32 Count = std::min(HeadLocked->Num(), 2 * NumFrames);
			// Without Beside this appends zeros to add onto; with it the block's samples are
			// already there and HeadLocked mixes in unscaled.
			Waiting.SetNumZeroed(std::max(Waiting.Num(), First + Count));
			for (int32 Sample = 0; Sample < Count; ++Sample)
			{
				Waiting[First + Sample] += (*HeadLocked)[Sample];
			}
		}
		AddBeside(OutStereo);
	}
}

void FBinauralStage::Flush(AlignedFloatBuffer& OutStereo, bool bTail)
{
	// A latency of silence pushes out what is held; as many as were never dropped come out.
	// The tail's silence after it lets the last frame's response ring out.
	const int32 Silence = Renderer.GetLatencyFrames() + (bTail ? Renderer.GetFilterTaps() - 1 : 0);
	Truncated.Reset();
	Truncated.AddZeroed(Silence * Renderer.GetNumChannels());
	RenderFrames(Truncated.GetData(), Silence, OutStereo);
	AddBeside(OutStereo);
}
