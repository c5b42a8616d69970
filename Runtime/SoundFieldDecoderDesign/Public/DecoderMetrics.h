// How a gain matrix renders a plane wave: the energy and velocity vectors (Gerzon, "General
// metatheory of auditory localisation", AES 92nd Convention, 1992) and the loudness, for one
// direction or summarised over a grid on a region of the sphere. Works on any matrix in the
// layout of FDecoderDesign (rows per speaker acting on SN3D signals), the module's own
// included. Speakers as in DecoderDesign.h; the low-frequency speaker (id 3) is left out.
//
// Not for the audio thread (allocates). Touches only its arguments; any thread.
#pragma once

#include "DecoderDesign.h"

#include <vector>

struct FDirectionResponse
{
	double Pressure = 0.0; // Σ g: the amplitude sum
	double Energy = 0.0; // Σ g²
	double EnergyVectorLength = 0.0; // |Σ g² u| / Σ g², 1 when one speaker alone sounds
	double EnergyVectorError = 0.0; // degrees between Σ g² u and the source
	double VelocityVectorLength = 0.0; // |Σ g u| / |Σ g|
	double VelocityVectorError = 0.0; // degrees between (Σ g u) · sign(Σ g) and the source
};

// The response to a unit SN3D plane wave from (Azimuth, Elevation) degrees (the layout's
// convention). A matrix that gives no energy there has lengths and errors of 0 and 180°.
SOUNDFIELDDECODERDESIGN_API FDirectionResponse EvaluateDecoderResponse(const FDecoderDesign& Design,
	const std::vector<FDesignSpeaker>& Speakers, double Azimuth, double Elevation);

// The same for speaker gains measured elsewhere (one per speaker, e.g. the output of any decoder
// for a unit plane wave from (Azimuth, Elevation)). An energy vector of zero length has an error
// of 90°.
SOUNDFIELDDECODERDESIGN_API FDirectionResponse JudgeSpeakerGains(const std::vector<FDesignSpeaker>& Speakers,
	const float* Gains, double Azimuth, double Elevation);

enum class EMetricRegion
{
	Sphere,
	UpperHemisphere, // elevations 0 to 90: a dome
	Horizon, // elevation 0: a ring
};

// "sphere", "upper-hemisphere", "horizon".
SOUNDFIELDDECODERDESIGN_API const char* GetMetricRegionName(EMetricRegion Region);

// Area-weighted statistics of one quantity over the grid.
struct FMetricSummary
{
	double Mean = 0.0;
	double Minimum = 0.0;
	double Median = 0.0;
	double Percentile95 = 0.0;
	double Maximum = 0.0;
};

struct FDecoderMetrics
{
	FMetricSummary EnergyVectorLength;
	FMetricSummary EnergyVectorError;
	FMetricSummary VelocityVectorLength;
	FMetricSummary VelocityVectorError;
	FMetricSummary LoudnessDb; // 10 · log10(Σ g²)
	double LoudnessSpreadDb = 0.0; // largest minus smallest loudness
	int32 NumDirections = 0;
};

// The statistics over a grid of GridStep degrees in azimuth and elevation on Region, each
// direction weighted by the area it stands for (cos elevation; the horizon's directions
// alike). A GridStep outside 0.1 to 45 is taken as 1. The matrix must match the speakers
// (Design.NumSpeakers == Speakers.size()); otherwise nothing is measured (NumDirections 0).
SOUNDFIELDDECODERDESIGN_API FDecoderMetrics MeasureDecoder(const FDecoderDesign& Design,
	const std::vector<FDesignSpeaker>& Speakers, EMetricRegion Region, double GridStep = 1.0);
