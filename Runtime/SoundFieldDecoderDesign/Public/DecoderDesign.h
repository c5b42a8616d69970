// Designs decoders for real speaker layouts: a gain matrix of one row per speaker and one
// column per ambisonic channel (ACN order, acting on SN3D signals), row after row, the layout
// FSoundFieldDecoder's decode loops read. Speaker positions follow FSpeakerPositionInfo
// (azimuth in degrees clockwise from ahead, elevation in degrees up; Radius is not read). The
// low-frequency speaker (channel id 3) has no direction and always gets a zero row.
//
// Not for the audio thread: every design allocates and may take milliseconds. Functions touch
// only their arguments (and a shared, read-only design of virtual directions built on first
// use under the language's one-time initialisation), so they may run on any thread.
#pragma once

#include "AmbisonicsFormat.h"
#include "DecoderDesignApi.h"
#include "OrderWeights.h"
#include "SoundfieldSpeakerPositions.h"

#include <string>
#include <vector>

enum class EDecoderMethod
{
	// Each speaker takes the weighted harmonics of its own direction.
	Sampling,
	// All-round ambisonic decoding: a sampling decoder to a dense virtual array, panned onto
	// the speakers by VBAP over their convex hull.
	AllRad,
	// Energy-preserving decoding from the singular value decomposition of the speakers'
	// harmonics.
	Epad,
};

// How the finished matrix is scaled.
enum class EGainNormalisation
{
	// The method's own scale (sampling: 1 / speakers, the module weighting √(1 / speakers)).
	None,
	// Average over the sphere of the sum of the gains is 1.
	Amplitude,
	// Average over the sphere of the sum of the squared gains is 1.
	Energy,
};

struct FDecoderDesignRequest
{
	EDecoderMethod Method = EDecoderMethod::Sampling;
	EOrderWeighting Weighting = EOrderWeighting::Basic;
	EGainNormalisation Normalisation = EGainNormalisation::Energy;
	int32 Order = 1; // 1 to 5
};

struct FDecoderDesign
{
	int32 Order = 0;
	int32 NumSpeakers = 0;
	// NumSpeakers rows of (Order + 1)² gains; empty when the design failed.
	std::vector<float> Gains;
	// The same in double precision, as designed before the rounding to Gains.
	std::vector<double> ExactGains;
	// One line saying why the design failed; empty on success.
	std::string Error;

	bool IsValid() const { return Error.empty(); }
	int32 GetNumAmbiChannels() const { return SoundFieldRendering::NumChannelsOfOrder(Order); }
};

// A speaker as FSpeakerPositionInfo has it, in double precision: a layout measured or computed
// (a t-design) more finely than single precision holds.
struct FDesignSpeaker
{
	int32 Channel = 0;
	double Azimuth = 0.0; // degrees clockwise from ahead
	double Elevation = 0.0; // degrees up
};

SOUNDFIELDDECODERDESIGN_API std::vector<FDesignSpeaker> ToDesignSpeakers(const TArray<FSpeakerPositionInfo>& Speakers);

// "sampling", "allrad", "epad".
SOUNDFIELDDECODERDESIGN_API const char* GetDecoderMethodName(EDecoderMethod Method);
// "none", "amplitude", "energy".
SOUNDFIELDDECODERDESIGN_API const char* GetGainNormalisationName(EGainNormalisation Normalisation);

// The decoder of Request for Speakers. Bad input gives no gains and an Error: an order outside
// 1 to 5, a method, weighting or normalisation outside its enumeration, no speaker with a
// direction, a position that is not finite, an elevation outside ±90° (an azimuth of any
// finite size is taken modulo 360°), two speakers in the same direction (the low-frequency
// speaker, having none, shares it with no one), the module weighting with another method than
// sampling, and for AllRAD speakers that leave a gap even after imaginary speakers at the poles
// (all in one plane, all to one side). The Error numbers speakers from 1 in the order given, as
// a decoded file numbers its channels. The module weighting with no
// normalisation gives, bit for bit, the matrix of the module's direct decode for an unturned
// listener (centre and low-frequency rows zero).
SOUNDFIELDDECODERDESIGN_API FDecoderDesign DesignDecoder(
	const FDecoderDesignRequest& Request, const std::vector<FDesignSpeaker>& Speakers);
SOUNDFIELDDECODERDESIGN_API FDecoderDesign DesignDecoder(
	const FDecoderDesignRequest& Request, const TArray<FSpeakerPositionInfo>& Speakers);

// A spherical t-design of NumPoints speakers (channel ids 18, 19, …, outside the channel mask): every polynomial of degree
// up to Degree has the same average over them as over the sphere. Computed numerically;
// empty when NumPoints is too small for Degree (2 · NumPoints must exceed (Degree + 1)² − 1)
// or the solver does not converge. Milliseconds for a hundred points.
SOUNDFIELDDECODERDESIGN_API std::vector<FDesignSpeaker> MakeSphericalDesignLayout(int32 NumPoints, int32 Degree);
