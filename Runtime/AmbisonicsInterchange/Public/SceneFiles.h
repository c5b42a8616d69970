// Scene files: moving point sources for the source mixer (AmbisonicsSourceMixer.h), read from
// JSON and evaluated block by block. A scene file:
//   {"distance": {"curve": "inverse", "reference": 1.0, "maximum": 100.0, "rolloff": 1.0, "air": true},
//    "nearFieldRadius": 2.0,
//    "sources": [{"file": "voice.wav", "gain": -6.0, "spread": 0.0, "nearField": false,
//                 "path": [{"time": 0.0, "azimuth": 30.0, "elevation": 0.0, "distance": 2.0}, …]}]}
// Angles in the program's degrees (azimuth clockwise from ahead, elevation up), gains in dB,
// spreads in degrees (0 to 360), distances in metres, times in seconds. "distance" and
// "nearFieldRadius" may be left out (the mixer's defaults: inverse, 1, 100, 1, no air; 2 m),
// and so may a source's "gain" (0 dB), "spread" (0), "nearField" (false) and a key's
// "elevation" (0) and "distance" (1). Unknown keys are refused, so a misspelt one is not
// silently ignored.
#pragma once

#include "AmbisonicsInterchangeApi.h"
#include "AmbisonicsSourceMixer.h"
#include "DirectionConventions.h"

#include <string>
#include <vector>

struct FSceneKey
{
	double Time = 0.0;
	FClockwiseDegrees Direction;
	float Distance = 1.0f;
};

struct FSceneSource
{
	std::string File; // as the scene gives it, relative to the scene file's folder
	std::string Path; // the file to open: File resolved against that folder
	float GainDb = 0.0f;
	float Spread = 0.0f;
	bool bNearField = false;
	std::vector<FSceneKey> Keys; // at least one, times not decreasing
};

struct FScene
{
	SoundFieldRendering::FAmbisonicsDistanceModel Distance;
	std::vector<FSceneSource> Sources; // at least one
};

// Parses a scene. Throws FInterchangeError with one line that names the key at fault, e.g.
// "sources[1].path[0].azimuth: a number is needed" (SourceName, when not empty, leads the line).
// Folder resolves each source's file.
AMBISONICSINTERCHANGE_API FScene ParseSceneText(const std::string& Text, const std::string& Folder,
	const std::string& SourceName = "");

// Reads and parses the scene file at Path (its folder resolves the sources' files).
AMBISONICSINTERCHANGE_API FScene ReadSceneFile(const std::string& Path);

// Where a source is at Time: before its first key at that key, after its last at that one;
// between two keys along the great circle from one direction to the other at constant angular
// speed, its distance linear in time. Keys at opposite directions go the way through the
// direction a quarter turn clockwise of the first in the horizontal plane (straight ahead when
// the first is straight up or down). Keys at one time: the later one from that time on.
AMBISONICSINTERCHANGE_API FSceneKey EvaluateSceneKeys(const std::vector<FSceneKey>& Keys, double Time);

// Every source's mixer parameters at Time, one per source in scene order, into Out (resized
// to the count; storage kept): direction and distance from EvaluateSceneKeys, the gain in dB
// as a linear factor, the spread and near-field choice as given.
AMBISONICSINTERCHANGE_API void EvaluateScene(const FScene& Scene, double Time,
	std::vector<SoundFieldRendering::FAmbisonicsSourceParameters>& Out);
