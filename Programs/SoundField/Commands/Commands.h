// The subcommands of the soundfield program. Each throws FProgramError with one line for its
// user when an input is bad or a file cannot be read or written; outputs are then not left
// behind. All of them run on the main thread, after FHostEngine is up.
#pragma once

#include "AmbisonicConventions.h"
#include "DecoderChoice.h"
#include "DecoderMetrics.h"
#include "Decoding.h"
#include "HeadphoneBed.h"
#include "Orientation.h"
#include "OutputLevels.h"
#include "Panning.h"

#include <optional>
#include <string>

// Options every file command shares.
struct FRunOptions
{
	int32 BlockFrames = 1024; // frames per block handed to the module
	int32 Bits = 32; // output samples: 32 = float, 16 or 24 = integer
	bool bQuiet = false; // warnings and errors only: no progress bar, level table or notes
	FLevelOptions Levels; // --gain, --normalize
	bool bAllowShortInput = false; // an input that ends before its header says: a warning, not an error
	bool bTail = false; // headphone outputs run on until the filters ring out (--tail)
};

struct FEncodeOptions
{
	std::string Input;
	std::string Output;
	std::string Layout; // empty: the input's channel mask, else the default for its channel count
	int32 Order = 1;
	EAmbisonicConvention OutputFormat = EAmbisonicConvention::AmbiX;
	FOrientationPath Orientation; // the listener's, handed to the encoder
	FRunOptions Run;
};

struct FPanOptions
{
	std::string Input;
	std::string Output;
	int32 Order = 1;
	EAmbisonicConvention OutputFormat = EAmbisonicConvention::AmbiX;
	FDirectionPath Direction;
	FRunOptions Run;
};

struct FDecodeOptions
{
	std::string Input;
	std::string Output;
	std::string Layout;
	int32 LfeChannel = 0; // --lfe-channel: the layout's speaker of that number (1 up) is the LFE; 0 for none
	std::optional<EAmbisonicConvention> InputFormat; // empty: what the file says, else ambix
	EDecodePath Path = EDecodePath::Direct;
	FDecoderChoice Decoder; // the module's direct decode unless a design is chosen
	FOrientationPath Orientation; // the listener's, handed to the decoder
	bool bLoudness = false; // --loudness: the integrated loudness in the level table
	FRunOptions Run;
};

struct FRotateOptions
{
	std::string Input;
	std::string Output;
	std::optional<EAmbisonicConvention> InputFormat; // empty: what the file says, else ambix
	EAmbisonicConvention OutputFormat = EAmbisonicConvention::AmbiX;
	FOrientationPath Orientation;
	FRunOptions Run;
};

struct FRenderOptions
{
	std::string Input;
	std::string Output;
	std::string InputLayout; // as FEncodeOptions::Layout
	std::string Layout;
	int32 LfeChannel = 0; // of Layout, as FDecodeOptions::LfeChannel
	int32 Order = 1;
	EDecodePath Path = EDecodePath::Direct;
	FDecoderChoice Decoder; // the module's direct decode unless a design is chosen
	FOrientationPath Orientation; // the listener's, handed to the decoder
	EHeadphoneLowFrequency HeadphoneLowFrequency = EHeadphoneLowFrequency::Mix; // --layout binaural
	FRunOptions Run;
};

struct FSceneOptions
{
	std::string Scene; // the scene file (SceneFiles.h)
	std::string Output;
	int32 Order = 3;
	std::string Layout; // empty: the AmbiX bus; a named layout or a layout file; binaural
	int32 LfeChannel = 0; // of Layout, as FDecodeOptions::LfeChannel
	FDecoderChoice Decoder; // the module's direct decode unless a design is chosen
	FRunOptions Run;
};

struct FPlotOptions
{
	std::string Output; // .png or .svg
	std::string Layout;
	int32 LfeChannel = 0; // as FDecodeOptions::LfeChannel
	int32 Order = 1;
	EDecodePath Path = EDecodePath::Direct;
	FDecoderChoice Decoder; // the module's direct decode unless a design is chosen
	FOrientation Orientation;
};

struct FCompareDecodersOptions
{
	std::string Layout;
	int32 LfeChannel = 0; // as FDecodeOptions::LfeChannel
	int32 Order = 3;
	std::optional<EMetricRegion> Region; // default: the upper hemisphere when a speaker is raised, else the horizon
};

struct FDemoOptions
{
	std::string Directory;
	int32 BlockFrames = 1024;
	bool bQuiet = false;
};

void RunEncode(const FEncodeOptions& Options);
void RunPan(const FPanOptions& Options);
void RunDecode(const FDecodeOptions& Options);
void RunRotate(const FRotateOptions& Options);
void RunRender(const FRenderOptions& Options);
void RunScene(const FSceneOptions& Options);
void RunPlot(const FPlotOptions& Options);
void RunDemo(const FDemoOptions& Options);
void RunCompareDecoders(const FCompareDecodersOptions& Options);

struct FLayoutsOptions
{
	std::string JsonDirectory; // non-empty: write each named layout as DIR/<name>.json
};

void RunLayouts(const FLayoutsOptions& Options);
