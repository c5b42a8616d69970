// Ambisonics to headphones through the binaural library, block after block, with the
// renderer's latency taken out: the output lines up with the input frame for frame.
#pragma once

#include "BinauralFilterDesign.h"
#include "BinauralRenderer.h"
#include "DSP/AlignedFloatBuffer.h"

#include <string>

struct FBinauralStageOptions
{
	std::string Sofa = DefaultSofaPath;
	int32 Order = 1;
	EBinauralDesign Design = EBinauralDesign::MagnitudeLeastSquares;
};

// Loads the HRTFs of Options at SampleRate, designs the filters and prepares Renderer with them
// in the partitions every binaural render uses (throws FProgramError with the library's one
// line when a step fails). Allocates.
void PrepareBinauralRenderer(const FBinauralStageOptions& Options, int32 SampleRate, FBinauralRenderer& Renderer);

// The head orientation, in the renderer's sense, of a listener at Listener as the module's
// decoders take it: the same turn in the field's axes (ListenerHeadInFieldAxes). Any thread.
Vy::Math::TQuat<double> HeadOfListener(const Vy::Math::TQuat<double>& Listener);

// Loads the HRTFs at SampleRate and designs the filters in the constructor (throws
// FProgramError with the library's one line when either fails). Real-time after the first
// block of the largest size: no allocation, no lock. One thread.
class FBinauralStage
{
public:
	FBinauralStage(const FBinauralStageOptions& Options, int32 SampleRate);

	int32 GetOrder() const { return Renderer.GetOrder(); }

	// The listener's orientation at the first frame. Listener orientations are taken as the
	// module's decoders take them; the head is HeadOfListener of it.
	void SetStartingListener(const Vy::Math::TQuat<double>& Listener);

	// Renders the whole frames of Ambisonics (NumChannels per frame, at least the order's; the
	// channels beyond are dropped), the listener turning to Listener by the block's end, and sets
	// OutStereo to the stereo frames that are ready: fewer than the input's at first, by the
	// renderer's latency.
	// Beside, when given, holds stereo frames in step with the input that go around the HRTFs:
	// the speaker feeds of a bed's centre, say. They are added to the output in step, the
	// latency included, at 1 / (order + 1): the share at which the module's encoder puts a bed
	// into the soundfield against a plane wave, which is how the HRTFs hear it.
	// HeadLocked, when given, holds stereo frames in step with the input that go to the ears as
	// they are (a file's head-locked pair), added in step after Beside's share.
	void Render(const AlignedFloatBuffer& Ambisonics, int32 NumChannels, const Vy::Math::TQuat<double>& Listener,
		AlignedFloatBuffer& OutStereo, const AlignedFloatBuffer* Beside = nullptr,
		const AlignedFloatBuffer* HeadLocked = nullptr);

	// Sets OutStereo to the frames still held: call once after the last block. Without bTail
	// the output ends with the input's last frame; with it, it runs on until the filters have
	// rung out (their length less one frame more).
	void Flush(AlignedFloatBuffer& OutStereo, bool bTail = false);

private:
	void RenderFrames(const float* Input, int32 NumFrames, AlignedFloatBuffer& OutStereo);
	void AddBeside(AlignedFloatBuffer& OutStereo);

	FBinauralRenderer Renderer;
	AlignedFloatBuffer Truncated;
	AlignedFloatBuffer Rendered;
	int32 FramesToDrop = 0;
	AlignedFloatBuffer Waiting; // stereo frames given beside, not yet added
};
