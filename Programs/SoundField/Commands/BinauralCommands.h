// The headphone commands of the soundfield program: binaural (ambisonics to two ears through
// HRTFs from a SOFA file) and binaural-quality (how close that comes to the measured HRIRs).
#pragma once

#include "BinauralFilterDesign.h"
#include "BinauralQuality.h"
#include "Commands.h"

#include <optional>
#include <string>
#include <vector>

struct FBinauralOptions
{
	std::string Input;
	std::string Output;
	std::string Sofa = DefaultSofaPath;
	std::optional<EAmbisonicConvention> InputFormat; // empty: what the file says, else ambix
	int32 Order = 0; // 0: the input's
	std::optional<EBinauralDesign> Design; // none: magnitude least squares
	FOrientationPath Orientation; // the listener's head
	FRunOptions Run;
};

// binaural: ambisonics of order 1 to 5, read as decode reads them, to stereo for headphones.
void RunBinaural(const FBinauralOptions& Options);

// "ls" or "magls".
std::optional<EBinauralDesign> FindBinauralDesign(const std::string& Name);

struct FBinauralQualityOptions
{
	std::string Sofa = DefaultSofaPath;
	int32 SampleRate = 48000;
	int32 Stride = 1; // every Stride-th measured direction
	std::string Table; // markdown file; empty: standard output only
	std::string Plot; // .png or .svg; empty: none
};

// One measured row of the quality table.
struct FBinauralQualityRow
{
	std::string Renderer;
	int32 Order = 0;
	FBinauralErrors Errors;
};

// Measures the module's renderer (least squares and magnitude least squares at orders 1, 3 and
// 5) and libspatialaudio's binauralizer at the orders it takes, prints the table and writes the
// table and plot files asked for.
void RunBinauralQuality(const FBinauralQualityOptions& Options);

// The table in markdown.
std::string FormatBinauralQualityTable(const std::vector<FBinauralQualityRow>& Rows, const std::string& Sofa);

// Spectral error per third-octave band of each row, one line each.
void DrawBinauralQualityPlot(const std::vector<FBinauralQualityRow>& Rows, const std::string& Title, const std::string& Path);
