// Scene files: what a scene says, one line naming the key of each fault, and motion along the
// great circle at constant angular speed.
#include "InterchangeError.h"
#include "SceneFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace
{
	constexpr double Pi = 3.14159265358979323846;

	// Shared by the parsing, motion and evaluation tests, so changing a number here affects all
	// three. The first source sets every optional key; the second leaves them out to show the
	// defaults.
	const char* const Example = R"({"distance": {"curve": "linear", "reference": 2.0, "maximum": 50.0, "rolloff": 0.5, "air": true},
		"nearFieldRadius": 1.5,
		"sources": [{"file": "voice.wav", "gain": -6.0, "spread": 30.0, "nearField": true,
		             "path": [{"time": 0.0, "azimuth": 30.0, "elevation": 0.0, "distance": 2.0},
		                      {"time": 4.0, "azimuth": 120.0, "elevation": 20.0, "distance": 0.5}]},
		            {"file": "/abs/drum.wav", "path": [{"time": 1.0, "azimuth": -90.0}]}]})";

	TEST(SceneFile, ReadsEveryKeyAndTheDefaults)
	{
		// The second argument is the folder that relative file names are joined to: voice.wav
		// becomes scenes/voice.wav, while the absolute /abs/drum.wav stays as written.
		const FScene Scene = ParseSceneText(Example, "scenes");
		EXPECT_EQ(Scene.Distance.Curve, SoundFieldRendering::EAmbisonicsDistanceCurve::Linear);
		EXPECT_EQ(Scene.Distance.ReferenceDistance, 2.0f);
		EXPECT_EQ(Scene.Distance.MaximumDistance, 50.0f);
		EXPECT_EQ(Scene.Distance.Rolloff, 0.5f);
		EXPECT_TRUE(Scene.Distance.bAirAbsorption);
		// nearFieldRadius is a top-level key of the scene, yet it is stored with the distance
		// settings.
		EXPECT_EQ(Scene.Distance.NearFieldRadius, 1.5f);
		ASSERT_EQ(Scene.Sources.size(), 2u);
		EXPECT_EQ(Scene.Sources[0].Path, "scenes/voice.wav");
		EXPECT_EQ(Scene.Sources[0].GainDb, -6.0f);
		EXPECT_EQ(Scene.Sources[0].Spread, 30.0f);
		EXPECT_TRUE(Scene.Sources[0].bNearField);
		ASSERT_EQ(Scene.Sources[0].Keys.size(), 2u);
		EXPECT_EQ(Scene.Sources[0].Keys[1].Distance, 0.5f);
		EXPECT_EQ(Scene.Sources[1].Path, "/abs/drum.wav");
		EXPECT_EQ(Scene.Sources[1].GainDb, 0.0f);
		EXPECT_FALSE(Scene.Sources[1].bNearField);
		// The second source's key gives only time and azimuth, so elevation falls back to 0 and
		// distance to 1.
		EXPECT_EQ(Scene.Sources[1].Keys[0].Direction.Elevation, 0.0f);
		EXPECT_EQ(Scene.Sources[1].Keys[0].Distance, 1.0f);

		// The smallest scene used here has no distance block, which shows the scene-wide defaults.
		// With an empty folder the file name is left as it is.
		const FScene Plain = ParseSceneText(R"({"sources": [{"file": "a.wav", "path": [{"time": 0, "azimuth": 0}]}]})", "");
		EXPECT_EQ(Plain.Distance.Curve, SoundFieldRendering::EAmbisonicsDistanceCurve::Inverse);
		EXPECT_FALSE(Plain.Distance.bAirAbsorption);
		EXPECT_EQ(Plain.Distance.NearFieldRadius, 2.0f);
		EXPECT_EQ(Plain.Sources[0].Path, "a.wav");
	}

	TEST(SceneFile, AMalformedSceneIsOneLineNamingTheKey)
	{
		// Each text holds a fault and the fragment its message must contain. The distance and
		// nearFieldRadius cases also have an empty sources list, which is refused in its own
		// right, so those settings must be reported ahead of it. Likewise the misspelt "source"
		// must be named itself, not reported as missing sources.
		const struct
		{
			const char* Text;
			const char* Key;
		} Cases[] = {
			{R"({"sources": [{"file": "a.wav", "path": [{"time": 0, "azimuth": "left"}]}]})", "sources[0].path[0].azimuth: "},
			{R"({"sources": [{"file": "a.wav", "path": [{"time": 0}]}]})", "sources[0].path[0].azimuth: missing"},
			{R"({"sources": [{"file": "a.wav", "path": [{"time": 1, "azimuth": 0}, {"time": 0.5, "azimuth": 0}]}]})", "sources[0].path[1].time: "},
			{R"({"sources": [{"file": "a.wav", "path": [{"time": 0, "azimuth": 0, "elevation": 91}]}]})", "sources[0].path[0].elevation: "},
			{R"({"sources": [{"file": "a.wav", "path": [{"time": 0, "azimuth": 0, "distance": -1}]}]})", "sources[0].path[0].distance: "},
			{R"({"sources": [{"file": "a.wav", "path": [{"time": 0, "azimuth": 0, "speed": 3}]}]})", "sources[0].path[0].speed: "},
			{R"({"sources": [{"file": "a.wav", "path": []}]})", "sources[0].path: "},
			{R"({"sources": [{"file": "a.wav"}]})", "sources[0].path: missing"},
			{R"({"sources": [{"path": [{"time": 0, "azimuth": 0}]}]})", "sources[0].file: missing"},
			{R"({"sources": [{"file": 3, "path": [{"time": 0, "azimuth": 0}]}]})", "sources[0].file: "},
			{R"({"sources": [{"file": "a.wav", "spread": 400, "path": [{"time": 0, "azimuth": 0}]}]})", "sources[0].spread: "},
			{R"({"sources": [{"file": "a.wav", "nearField": 1, "path": [{"time": 0, "azimuth": 0}]}]})", "sources[0].nearField: "},
			{R"({"sources": []})", "sources: "},
			{R"({"source": []})", "source: "},
			{R"({})", "sources: missing"},
			{R"({"distance": {"curve": "square"}, "sources": []})", "distance.curve: "},
			{R"({"distance": {"reference": 0}, "sources": []})", "distance.reference: "},
			{R"({"distance": {"reference": 5, "maximum": 2}, "sources": []})", "distance.maximum: "},
			{R"({"distance": {"air": "yes"}, "sources": []})", "distance.air: "},
			{R"({"nearFieldRadius": 0, "sources": []})", "nearFieldRadius: "},
			{R"([1, 2])", "an object is needed"},
			{R"({"sources": [)", "not JSON"},
			{R"({"sources": [[[[[[[[[[[[1]]]]]]]]]]]]})", "nests lists and objects deeper"},
			{"{\"a\\nb\": 1}", "\"a\\nb\": not a key"}, // a key with a line break, shown as JSON
		};
		for (const auto& Case : Cases)
		{
			try
			{
				// The third argument is the label that opens each message, which is checked below.
				ParseSceneText(Case.Text, "", "scene 'x.json'");
				ADD_FAILURE() << "accepted: " << Case.Text;
			}
			catch (const FInterchangeError& Error)
			{
				const std::string Message = Error.what();
				// rfind with position 0 can match only at the start, so this tests for a prefix.
				EXPECT_EQ(Message.rfind("scene 'x.json': ", 0), 0u) << Message;
				EXPECT_NE(Message.find(Case.Key), std::string::npos) << Message;
				// The key containing a line break is the case that matters here: it has to appear
				// escaped, or the message would spill onto a second line.
				EXPECT_EQ(Message.find('\n'), std::string::npos) << Message;
			}
		}
	}

	// Angle in degrees between two keys as seen from the listener: both directions become unit
	// vectors and the arc cosine of their dot product is taken. Distance and time play no part.
	double AngleBetween(const FSceneKey& A, const FSceneKey& B)
	{
		auto Vector = [](const FSceneKey& K) {
			const double Az = K.Direction.Azimuth * Pi / 180.0, El = K.Direction.Elevation * Pi / 180.0;
			return std::array<double, 3>{std::cos(El) * std::cos(Az), std::cos(El) * std::sin(Az), std::sin(El)};
		};
		const auto U = Vector(A), V = Vector(B);
		// Rounding can push the dot product of two equal directions just above 1, where acos
		// returns NaN; the clamp prevents that.
		return std::acos(std::clamp(U[0] * V[0] + U[1] * V[1] + U[2] * V[2], -1.0, 1.0)) * 180.0 / Pi;
	}

	TEST(SceneFile, SourcesMoveAlongTheGreatCircleAtConstantSpeed)
	{
		const FScene Scene = ParseSceneText(Example, "");
		const std::vector<FSceneKey>& Keys = Scene.Sources[0].Keys;
		// For this example the dot product is 0, so the whole arc is 90°. After 1 of the 4 seconds
		// the source should be 22.5° from the first key and 67.5° from the second.
		const double Whole = AngleBetween(Keys[0], Keys[1]);
		// A step of 0.25 is exact in binary, so Time reaches 4.0 exactly and both end keys are
		// among the 17 samples.
		for (double Time = 0.0; Time <= 4.0; Time += 0.25)
		{
			const FSceneKey At = EvaluateSceneKeys(Keys, Time);
			// On the arc: the angles from each end add up to the whole, in proportion to the time.
			EXPECT_NEAR(AngleBetween(Keys[0], At), Whole * Time / 4.0, 1e-3) << Time;
			// Checking one angle alone would allow any point on a circle around the first key.
			// Only a point on the arc itself satisfies both.
			EXPECT_NEAR(AngleBetween(At, Keys[1]), Whole * (1.0 - Time / 4.0), 1e-3) << Time;
			// Distance runs linearly in time from 2 to 0.5, independently of the turn: 1.25 at 2
			// seconds.
			EXPECT_NEAR(At.Distance, 2.0 - 1.5 * Time / 4.0, 1e-6) << Time;
		}
		// Held before the first key and after the last.
		EXPECT_EQ(EvaluateSceneKeys(Keys, -3.0).Direction.Azimuth, 30.0f);
		const FSceneKey After = EvaluateSceneKeys(Keys, 100.0);
		EXPECT_EQ(After.Direction.Azimuth, 120.0f);
		EXPECT_EQ(After.Direction.Elevation, 20.0f);
		EXPECT_EQ(After.Distance, 0.5f);

		// Opposite keys on the horizon: through the quarter turn clockwise (90° right).
		const std::vector<FSceneKey> Across{{0.0, {0.0f, 0.0f}, 1.0f}, {2.0, {180.0f, 0.0f}, 1.0f}};
		// Infinitely many great circles join opposite points, so the path has to be chosen by
		// rule. Halfway through the 180° turn the source must be at azimuth 90°, still on the
		// horizon.
		const FSceneKey Middle = EvaluateSceneKeys(Across, 1.0);
		EXPECT_NEAR(Middle.Direction.Azimuth, 90.0f, 1e-4);
		EXPECT_NEAR(Middle.Direction.Elevation, 0.0f, 1e-4);
		// Keys at one time: the later from then on.
		const std::vector<FSceneKey> Jump{{1.0, {10.0f, 0.0f}, 1.0f}, {1.0, {50.0f, 0.0f}, 1.0f}};
		// Before the shared time the first key is held. At that time the later key applies at
		// once, with no interval to interpolate over.
		EXPECT_EQ(EvaluateSceneKeys(Jump, 0.5).Direction.Azimuth, 10.0f);
		EXPECT_EQ(EvaluateSceneKeys(Jump, 1.0).Direction.Azimuth, 50.0f);
	}

	TEST(SceneFile, EvaluatesEverySourcesParameters)
	{
		const FScene Scene = ParseSceneText(Example, "");
		std::vector<SoundFieldRendering::FAmbisonicsSourceParameters> Parameters;
		// Fills the vector with one entry per source, in the order of the scene.
		EvaluateScene(Scene, 0.0, Parameters);
		ASSERT_EQ(Parameters.size(), 2u);
		// The gain in decibels becomes an amplitude factor: −6 dB gives 10^(−6/20), about 0.501.
		// The second source has no gain key, so its 0 dB gives exactly 1.
		EXPECT_NEAR(Parameters[0].Gain, std::pow(10.0, -6.0 / 20.0), 1e-7);
		EXPECT_EQ(Parameters[0].Spread, 30.0f);
		EXPECT_TRUE(Parameters[0].bNearField);
		EXPECT_NEAR(Parameters[0].Direction.Azimuth, 30.0f, 1e-5);
		EXPECT_EQ(Parameters[1].Gain, 1.0f);
		// This source's only key is at 1 second, but the scene is evaluated at 0, so the value
		// comes from holding the first key backwards in time.
		EXPECT_NEAR(Parameters[1].Direction.Azimuth, -90.0f, 1e-5);
	}
}
