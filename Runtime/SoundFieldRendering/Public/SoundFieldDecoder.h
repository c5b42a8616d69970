// Decoding ambisonics to speakers, and first-order rotation.
#pragma once

#include "AmbisonicsSoundfieldBuffer.h"
#include "DSP/AlignedFloatBuffer.h"
#include "DSP/BufferLinearEase.h"
#include "Math/Quat.h"
#include "SoundFieldRenderingApi.h"
#include "SoundfieldSpeakerPositions.h"
#include "SphericalHarmonicCalculator.h"

#include <utility>

// Decodes ambisonics (AmbiX, interleaved frame-major; conventions in SoundFieldRendering.h)
// either straight to the device's speaker positions (any order 1 to 5) or, for first order,
// through a horizontal ring of nine virtual speakers to 7.1 and down to the device's layout.
// Blocks hold NumFrames × NumChannels samples; a trailing partial frame is ignored.
//
// Real-time: one decoder serves one thread at a time and takes no lock. Its arrays keep their
// storage between calls, so once block sizes and channel counts stop growing the decode calls
// allocate nothing; the first calls, or larger sizes, grow them through the engine allocator.
// The static functions touch only their arguments and may run on any thread. Failed checks
// are reported through the engine's check facility and the call goes on as stated; nothing
// is ever read or written outside an array.
class SOUNDFIELDRENDERING_API FSoundFieldDecoder
{
public:
	// Builds the folded first-order gains of the nine virtual speakers (rows of four, by entry
	// of VirtualSpeakerLocationsHorzOnly) and copies them into CurrentSpeakerGains. Allocates.
	FSoundFieldDecoder();

	// The engine's default speaker positions for NumChannels output channels, or null when there
	// is no engine, no main audio device or no default layout for that count. The main audio
	// device must be an Audio::FMixerDevice. No allocation, no lock, no report.
	static const TArray<FSpeakerPositionInfo>* GetDefaultChannelPositions(int NumChannels);

	// Adds InputData (order 1 to 5), decoded to the speakers of OutputPositions as seen from
	// its Rotation, into OutputData: one gain row per output channel, each the harmonics of the
	// speaker's direction scaled by √(1/NumOutputChannels); ids 2 and 3 (centre, low frequency)
	// get a zero row. Rebuilds PreviousSpeakerGains (the old CurrentSpeakerGains) and
	// CurrentSpeakerGains on every call that has input. Empty input (no channels or no
	// samples) zeroes OutputData over its length and changes nothing else.
	// OutputData must not be InputData.AudioBuffer: the decode adds into frames it still has to
	// read. That call is refused ("&OutputData != &InputData.AudioBuffer"): nothing changes.
	// Bad input, after its report:
	//  - channel count not 4, 9, 16, 25 or 36: decoded with order-0 gains (only channel 0
	//    of each frame reaches the output), in blocks of four channels and then one channel at
	//    a time; a negative count, one wider than the packet's samples (no whole frame) or one
	//    too large for its gain matrix decodes nothing and leaves the gains as they were;
	//  - NumOutputChannels ≤ 0: handled as 0, CurrentSpeakerGains ends empty, nothing added;
	//  - OutputData not NumFrames × NumOutputChannels long: only the whole frames that fit are
	//    decoded; further elements keep their values;
	//  - ChannelPositions null: every row stays zero and nothing is added;
	//  - position list shorter than NumOutputChannels: each missing entry is reported and its
	//    output channel receives nothing (a zero row, as for the centre); the others decode.
	void DecodeAudioDirectlyToDeviceOutputPositions(const FAmbisonicsSoundfieldBuffer& InputData,
		const FSoundfieldSpeakerPositionalData& OutputPositions, AlignedFloatBuffer& OutputData);

	// Decodes the first-order part of InputData through virtual speakers 0 to 7 (FL, FR, FC, LFE,
	// BL, BR, SL, SR) to an 8-channel intermediate and writes it to OutputData: directly for an
	// 8-channel device, otherwise mixed down through the mixer's 8-to-N channel map
	// (docs/Downmix.md). The orientation is OutputPositions.Rotation ⊗ InputData.Rotation; when
	// its listener angle pair (−azimuth, π/2 − polar angle) moves by more than 1e-8 (or is not
	// a number), the virtual speaker gains are rotated anew and glide linearly from the old ones
	// across the block; otherwise the block is decoded steadily with the current gains. Empty
	// input zeroes OutputData over its length and changes nothing else. Every frame contributes
	// its first four channels, so orders 2 to 5 decode like their first-order part.
	// OutputData may be InputData.AudioBuffer: for an 8-channel device the intermediate then
	// goes through SevenOneScratchBuffer and is copied over the input after the decode.
	// Bad input, after its report:
	//  - channel count not 4, 9, 16, 25 or 36: with four or more channels per frame the first
	//    four are decoded; with fewer (none or negative) OutputData is zeroed and nothing else
	//    changes;
	//  - an 8-channel device whose OutputData holds fewer than 8 × NumFrames samples
	//    ("OutputData.Num() >= NumFrames * 8"): only the whole frames that fit are written (a
	//    glide still ends at its target); a longer OutputData keeps its further elements;
	//  - more than 2^28 − 1 frames (NumFrames × 8 would not fit in 32 bits): "NumFrames <=
	//    MaxSevenOneFrames"; nothing is decoded, OutputData and every field untouched;
	//  - a device count without a channel map (not 1, 2, 4, 6, 8 or 12): the mixdown reports
	//    its missing gains and writes silence;
	//  - gains left by the direct decode in another shape, and gains that are not finite (an
	//    orientation that overflowed, a NaN left by either path), are never reused: they count
	//    as a change and are rebuilt, so a NaN lasts at most until the glide out of it ends.
	// Real-time: allocates only while its arrays grow (first calls, longer blocks).
	void DecodeAudioToSevenOneAndDownmixToDevice(const FAmbisonicsSoundfieldBuffer& InputData,
		const FSoundfieldSpeakerPositionalData& OutputPositions, AlignedFloatBuffer& OutputData);

	// Rotates every whole 4-sample frame in place by the matrix of the angles (180 − XDegrees,
	// −YDegrees, ZDegrees) (see FSphericalHarmonicCalculator), in double, each sample rounded
	// once. 1 to 3 trailing elements are left as they are. No allocation, no lock, any thread.
	static void FoaRotationInPlace(AlignedFloatBuffer& InOutFrames, float XDegrees, float YDegrees, float ZDegrees);

	// Writes InputData's frames, rotated, into OutputData's samples: by the matrix of
	// EndRotation's Euler angles for every frame when both orientations agree within 1e-8°,
	// otherwise gliding from StartRotation's matrix by repeated addition of
	// Δ = (End − Start) / NumFrames, the last frame one step short of End. Only samples are
	// written (never the length, channel count or rotations); OutputData may be InputData.
	// Bad input, after its report ("InputData.NumChannels == 4"):
	//  - fewer than four channels (none or negative included): nothing is written;
	//  - more than four: frames are read as four consecutive values over the first
	//    4·NumFrames samples;
	//  - an OutputData with fewer than 4·NumFrames samples is reported
	//    ("OutputData.AudioBuffer.Num() >= NumFrames * 4") and gets only the whole frames
	//    that fit.
	// No allocation, no lock, any thread.
	static void RotateFirstOrderAmbisonicsBed(const FAmbisonicsSoundfieldBuffer& InputData,
		FAmbisonicsSoundfieldBuffer& OutputData, const Vy::Math::TQuat<double>& EndRotation,
		const Vy::Math::TQuat<double>& StartRotation);

	// Add NumFrames frames of NumAmbiChannels samples, times the gain matrix SpeakerGains
	// (NumOutputChannels rows of NumAmbiChannels, only read), into NumFrames frames of
	// NumOutputChannels samples. Channels go in blocks of four, each block's sum formed as
	// (g1·x1 + g3·x3) + (g0·x0 + g2·x2) in double and added to the output sample, which is
	// rounded to float after each block. First order: one block, stride 4 (NumAmbiChannels is
	// not read). Odd orders (16, 36): blocks over every channel. Even orders (9, 25): blocks
	// over all channels but the last, which is added in single precision. They do nothing when
	// a count they read is ≤ 0, and trust the caller for the array sizes; OutputAudio must not
	// overlap InputAudio or SpeakerGains. No allocation, no lock, any thread.
	static void FirstOrderDecodeLoop(int NumFrames, int NumOutputChannels, const float* InputAudio, int NumAmbiChannels,
		float* SpeakerGains, float* OutputAudio);
	static void OddOrderDecodeLoop(int NumFrames, int NumOutputChannels, const float* InputAudio, int NumAmbiChannels,
		float* SpeakerGains, float* OutputAudio);
	static void EvenOrderDecodeLoop(int NumFrames, int NumOutputChannels, const float* InputAudio, int NumAmbiChannels,
		float* SpeakerGains, float* OutputAudio);

	// Add NumFrames 8-channel frames: sample r of frame f gains
	// Σc SpeakerGains[n·r + c] · InputAudio[n·f + c] over the n channels of a frame, in groups of
	// four summed in double left to right and added to the sample, which is rounded to float
	// after each group. First order: n = 4 (NumAmbiChannels not read). Odd orders (16, 36):
	// groups over every channel. Even orders (9, 25): groups over all channels but the last,
	// whose product is added in single precision. NumOutputChannels is not read. They do nothing
	// when a count they read is ≤ 0, and trust the caller for the array sizes (n·NumFrames
	// input samples, 8·n gains, 8·NumFrames output samples, the output overlapping neither).
	// No allocation, no lock, any thread.
	static void FirstOrderToSevenOneLoop(int32 NumFrames, int32 NumOutputChannels, const float* InputAudio,
		int32 NumAmbiChannels, float* SpeakerGains, float* OutputAudio);
	static void OddOrderToSevenOneLoop(int32 NumFrames, int32 NumOutputChannels, const float* InputAudio,
		int32 NumAmbiChannels, float* SpeakerGains, float* OutputAudio);
	static void EvenOrderToSevenOneLoop(int32 NumFrames, int32 NumOutputChannels, const float* InputAudio,
		int32 NumAmbiChannels, float* SpeakerGains, float* OutputAudio);

	AlignedFloatBuffer SevenOneScratchBuffer;
	AlignedFloatBuffer VirtualSpeakerGains;
	AlignedFloatBuffer CurrentSpeakerGains;
	AlignedFloatBuffer PreviousSpeakerGains;
	AlignedFloatBuffer MixdownChannelMap;
	Audio::FBufferLinearEase SpeakerGainLerp;
	// The listener angle pair of the last 7.1 call. −999 is no pair an orientation gives (both
	// angles lie within ±π), so a fresh decoder's first 7.1 call always counts as a change.
	std::pair<double, double> LastListenerAngles{-999.0, -999.0};

	// FL, FR, FC, LFE, BL, BR, SL, SR, BC on the horizon (ids 0, 1, 2, 3, 4, 5, 9, 10, 8).
	static TArray<FSpeakerPositionInfo> VirtualSpeakerLocationsHorzOnly;
	// 0.707 in single precision, widened: the weight of the centre fold (not √2/2).
	static const double Sqrt2Over2Vec[4];
	// Exported data that engines built against this class may name; nothing in the library
	// reads either (the calculator's functions are static).
	static const double ZeroVec[4];
	static FSphericalHarmonicCalculator SphereHarmCalc;
};
