// How close a binaural rendering of point sources comes to the measured HRIRs of their
// directions: interaural time and level differences and the magnitude spectrum of each ear.
#pragma once

#include "HrtfSet.h"
#include "SoundFieldBinauralApi.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

// Octave bands 125 Hz to 16 kHz for the level differences; third-octave bands 100 Hz to 16 kHz
// for the spectra.
inline constexpr std::array<double, 8> OctaveBandCentres = {125, 250, 500, 1000, 2000, 4000, 8000, 16000};
inline constexpr int32 NumThirdOctaveBands = 23;

struct FBinauralErrors
{
	int32 NumDirections = 0;
	// Mean absolute error of the interaural time difference below 1.5 kHz, in microseconds.
	double ItdMicroseconds = 0.0;
	// Mean absolute error of the interaural level difference per octave band, and over bands, in dB.
	std::array<double, OctaveBandCentres.size()> IldPerOctaveDb{};
	double IldDb = 0.0;
	// Mean absolute level error of each ear per third-octave band, and over bands, in dB.
	std::array<double, NumThirdOctaveBands> SpectrumPerBandDb{};
	double SpectrumDb = 0.0;
};

// The two ear responses of a point source from one measured direction.
struct FEarResponses
{
	std::vector<float> Left;
	std::vector<float> Right;
};

// Renders the point source of the measured direction with the given index.
using FPointSourceRenderer = std::function<FEarResponses(int32 Direction)>;

// The errors of Render against the measured responses of Set, over every Stride-th direction.
// Delays common to both ears do not count: levels are taken from magnitudes and times only as
// the difference between the ears.
SOUNDFIELDBINAURAL_API FBinauralErrors MeasureBinauralErrors(const FHrtfSet& Set, const FPointSourceRenderer& Render, int32 Stride);

// The interaural differences of one pair of ear responses (up to 8192 taps), as the errors
// above measure them: the time, the lag of the cross-correlation's peak below 1.5 kHz within
// ±1 ms (positive when the right ear hears later), and the level per octave band, left less
// right.
struct FInterauralDifferences
{
	double ItdMicroseconds = 0.0;
	std::array<double, OctaveBandCentres.size()> IldDb{};
};

SOUNDFIELDBINAURAL_API FInterauralDifferences MeasureInterauralDifferences(const FEarResponses& Ears, double SampleRate);

struct FBinauralFilters;

// Point sources encoded at the filters' order with the module's gains and rendered by
// FBinauralRenderer, latency included. Throws std::invalid_argument for filters the renderer
// refuses.
SOUNDFIELDBINAURAL_API FPointSourceRenderer MakeDecoderPointSourceRenderer(const FHrtfSet& Set, const FBinauralFilters& Filters);

