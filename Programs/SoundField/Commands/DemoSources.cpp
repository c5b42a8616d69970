/*
 * Synthesises three six-second mono signals, writes them beside a scene text that moves them
 * around the listener, and mixes that scene twice. WriteDemoSources drives the work: WriteMono
 * asks a signal function for one sample per frame, in order, and the three files and scene.json
 * are written before RunScene is given the scene's path. The noise state is the one thing carried
 * from frame to frame; it lives in WriteMono, so each run gives the same samples.
 */
#include "DemoSources.h"

#include "AudioFile.h"
#include "ProgramError.h"

#include <cmath>
#include <cstdint>
#include <fstream>

namespace
{
	constexpr int32 SampleRate = 48000;
	constexpr int32 NumFrames = 6 * SampleRate;
	constexpr double Pi = 3.14159265358979323846;

	// A voice-like buzz: harmonics of 180 Hz falling off, in syllables four a second.
	float Near(int32 Frame)
	{
		const double Time = double(Frame) / SampleRate;
		double Sum = 0.0;
		for (int32 Harmonic = 1; Harmonic <= 12; ++Harmonic)
		{
			Sum += std::sin(2.0 * Pi * 180.0 * Harmonic * Time) / Harmonic;
		}
		// The squared half sine rises from 0 to 1 and back in each quarter second, so syllables
		// meet at silence. At 0.125 s the fraction is 0.5 and the gain is 1.
		const double Syllable = std::sin(Pi * std::fmod(Time * 4.0, 1.0));
		return float(0.25 * Sum * Syllable * Syllable);
	}

	// Bursts of white noise, twice a second: the air takes their highs as they go away.
	float Far(int32 Frame, uint32& Noise)
	{
		// Relies on unsigned wrap-around. It steps on silent frames too, so the sequence depends
		// only on how many frames have been asked for.
		Noise = Noise * 1664525u + 1013904223u;
		const double White = (double(Noise >> 8) / double(1u << 24)) * 2.0 - 1.0;
		const double Phase = std::fmod(double(Frame) / SampleRate * 2.0, 1.0);
		return float(0.5 * White * (Phase < 0.25 ? std::sin(Pi * Phase / 0.25) : 0.0));
	}

	// A soft chord, spread wide.
	float Wide(int32 Frame)
	{
		const double Time = double(Frame) / SampleRate;
		const double Sum = std::sin(2.0 * Pi * 220.0 * Time) + std::sin(2.0 * Pi * 277.18 * Time)
			+ std::sin(2.0 * Pi * 329.63 * Time);
		return float(0.12 * Sum * std::min(1.0, Time));
	}

	void WriteMono(const std::filesystem::path& Path, float (*Signal)(int32, uint32&))
	{
		FAudioFileWriter Writer(Path.string(), FAudioOutputFormat{1, SampleRate, 32});
		AlignedFloatBuffer Block;
		uint32 Noise = 12345u;
		// The inner loop fills 4800 frames every time, so NumFrames must stay a multiple of that:
		// 288000 / 4800 gives 60 blocks.
		for (int32 First = 0; First < NumFrames; First += 4800)
		{
			Block.Reset();
			for (int32 Frame = First; Frame < First + 4800; ++Frame)
			{
				Block.Add(Signal(Frame, Noise));
			}
			Writer.WriteFrames(Block);
		}
		Writer.Commit();
	}

	// The file names must match those passed to WriteMono, and the path times end at 6.0 because
	// NumFrames makes six seconds.
	const char* const Scene = R"({
  "distance": {"curve": "inverse", "reference": 1.0, "maximum": 100.0, "rolloff": 1.0, "air": true},
  "nearFieldRadius": 2.0,
  "sources": [
    {"file": "near.wav", "gain": 0.0, "spread": 0.0, "nearField": true,
     "path": [{"time": 0.0, "azimuth": -60.0, "elevation": 0.0, "distance": 1.2},
              {"time": 3.0, "azimuth": 90.0, "elevation": 10.0, "distance": 0.6},
              {"time": 6.0, "azimuth": 240.0, "elevation": 0.0, "distance": 1.2}]},
    {"file": "far.wav", "gain": 12.0, "spread": 0.0, "nearField": false,
     "path": [{"time": 0.0, "azimuth": 45.0, "elevation": 5.0, "distance": 3.0},
              {"time": 6.0, "azimuth": 135.0, "elevation": 5.0, "distance": 80.0}]},
    {"file": "wide.wav", "gain": -3.0, "spread": 150.0, "nearField": false,
     "path": [{"time": 0.0, "azimuth": 180.0, "elevation": 0.0, "distance": 1.0},
              {"time": 6.0, "azimuth": 180.0, "elevation": 40.0, "distance": 1.0}]}
  ]
}
)";
}

std::vector<std::string> WriteDemoSources(const std::filesystem::path& Directory, const FDemoOptions& Options)
{
	const std::filesystem::path Folder = Directory / "sources";
	std::filesystem::create_directories(Folder);
	WriteMono(Folder / "near.wav", [](int32 Frame, uint32&) { return Near(Frame); });
	WriteMono(Folder / "far.wav", &Far);
	WriteMono(Folder / "wide.wav", [](int32 Frame, uint32&) { return Wide(Frame); });
	{
		// The enclosing braces end the stream's life, so the text is flushed and closed before
		// RunScene gets its path.
		std::ofstream File(Folder / "scene.json");
		File << Scene;
		if (!File)
		{
			throw FProgramError("cannot write '" + (Folder / "scene.json").string() + "'");
		}
	}
	std::vector<std::string> Outputs;
	for (const char* Layout : {"binaural", "7.1.4"})
	{
		FSceneOptions Scene;
		Scene.Scene = (Folder / "scene.json").string();
		Scene.Order = 3;
		Scene.Layout = Layout;
		// Comparing with a std::string compares the text, not the pointers. The results are
		// sources-headphones.wav and sources-7.1.4.wav.
		Scene.Output = (Directory / (std::string("sources-") + (Layout == std::string("binaural") ? "headphones" : Layout) + ".wav")).string();
		Scene.Run.BlockFrames = Options.BlockFrames;
		Scene.Run.bQuiet = true;
		RunScene(Scene);
		Outputs.push_back(std::filesystem::path(Scene.Output).filename().string());
	}
	return Outputs;
}
