// play: an ambisonics file or a scene through a JACK server to speakers or headphones, live,
// the listener's head tracked over OSC.
#pragma once

#include "AmbisonicConventions.h"
#include "BinauralFilterDesign.h"
#include "DecoderChoice.h"
#include "HrtfSet.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct FPlayOptions
{
	std::string Input; // an ambisonics file, or a scene file (.json)
	std::string Layout; // a named layout, a layout file, or "binaural"
	int32 Order = 0; // 0: the file's; 3 for a scene
	std::optional<EAmbisonicConvention> InputFormat; // empty: what the file says, else ambix
	FDecoderChoice Decoder; // the module's direct decode unless a design is chosen
	std::string Sofa = DefaultSofaPath; // headphones
	int32 OscPort = 9000; // on 127.0.0.1; 0: no OSC
	std::vector<std::string> Connect{"auto"}; // "auto", "none", or one port per output channel
	double Duration = 0.0; // seconds; 0: until the input ends
	bool bLoop = false;
	std::string Stats; // JSON file of the summary, or none
	bool bQuiet = false; // no status line
	std::chrono::milliseconds DiskPause{0}; // a slow disk, for tests
};

// Plays until the input ends (the binaural renderer's latency included), --duration passes,
// SIGINT arrives or the server goes away; prints the summary on standard output. Throws
// FProgramError with one line for a bad input, no server, a sample rate other than the
// server's, a period beyond what the renderer serves, an unknown port or a port in use.
void RunPlay(const FPlayOptions& Options);
