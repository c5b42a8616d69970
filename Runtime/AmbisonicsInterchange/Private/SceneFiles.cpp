/*
 * Turns the JSON text of a scene into an FScene, then works out the direction, distance and gain
 * of its sources at a given time. ReadSceneFile loads the bytes and hands them to ParseSceneText,
 * which walks the document with one FSceneReader and refuses bad input with an FInterchangeError.
 * EvaluateScene later asks EvaluateSceneKeys for a source's place on its path, which follows the
 * shorter arc of a sphere between two keys. The evaluation leans on what reading has enforced: a
 * source has at least one key, and its keys are in order of time.
 */
#include "SceneFiles.h"

#include "InterchangeError.h"
#include "MessageQuoting.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace
{
	using FJson = nlohmann::json;
	constexpr double Pi = 3.14159265358979323846;

	// Checked access to JSON values. Failed checks throw through Fail with the path of the key,
	// such as sources[0].path[2].time, so callers use what comes back without testing it again.
	class FSceneReader
	{
	public:
		explicit FSceneReader(const std::string& InSourceName) : SourceName(InSourceName) {}

		[[noreturn]] void Fail(const std::string& Key, const std::string& Problem) const
		{
			throw FInterchangeError((SourceName.empty() ? "" : SourceName + ": ") + (Key.empty() ? "" : Key + ": ") + Problem);
		}

		// Refuses keys outside Allowed, so a misspelt optional key is reported instead of quietly
		// leaving its default in place.
		const FJson& Object(const FJson& Value, const std::string& Key, std::initializer_list<const char*> Allowed) const
		{
			if (!Value.is_object())
			{
				Fail(Key, "an object is needed");
			}
			for (auto Item = Value.begin(); Item != Value.end(); ++Item)
			{
				if (std::none_of(Allowed.begin(), Allowed.end(), [&](const char* Name) { return Item.key() == Name; }))
				{
					Fail(Join(Key, ShownKey(Item.key())), "not a key of a scene");
				}
			}
			return Value;
		}

		// Value[Name], a finite number in [Low, High], or Default when absent (required when
		// bRequired).
		double Number(const FJson& Value, const std::string& Key, const char* Name, double Default, double Low,
			double High, bool bRequired = false) const
		{
			const std::string Path = Join(Key, Name);
			if (!Value.contains(Name))
			{
				if (bRequired)
				{
					Fail(Path, "missing");
				}
				// The default comes back without the range test below, so a caller whose bounds
				// vary has to pass one that fits them.
				return Default;
			}
			const FJson& Item = Value.at(Name);
			// The type is tested before get<double>(), which throws the JSON library's own
			// exception on a string or a list. These reads run after the try block of
			// ParseSceneText, so that exception would not become an FInterchangeError.
			if (!Item.is_number() || !std::isfinite(Item.get<double>()))
			{
				Fail(Path, "a number is needed");
			}
			const double Number = Item.get<double>();
			if (Number < Low || Number > High)
			{
				std::ostringstream Range;
				Range << Number << " is out of range: " << Low << " to " << High;
				Fail(Path, Range.str());
			}
			return Number;
		}

		bool Flag(const FJson& Value, const std::string& Key, const char* Name, bool Default) const
		{
			if (!Value.contains(Name))
			{
				return Default;
			}
			if (!Value.at(Name).is_boolean())
			{
				Fail(Join(Key, Name), "true or false is needed");
			}
			return Value.at(Name).get<bool>();
		}

		// A key as the file spells it when it is a plain word; otherwise as JSON (control
		// characters escaped), cut short.
		static std::string ShownKey(const std::string& Name)
		{
			const bool bPlain = !Name.empty() && Name.size() <= MaxQuotedValueBytes
				&& std::all_of(Name.begin(), Name.end(), [](char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; });
			return bPlain ? Name : QuoteForMessage(FJson(Name).dump(), "");
		}

		static std::string Join(const std::string& Key, const std::string& Name)
		{
			return Key.empty() ? Name : Key + "." + Name;
		}

	private:
		std::string SourceName;
	};

	// Bounds times, distances and azimuths, and keeps them finite when they are narrowed to float.
	constexpr double Huge = 1e9;
	// A scene nests five levels (the keys of a path); the limits keep what reads a document, and
	// what takes it apart, bounded whatever a file holds.
	constexpr int MaxSceneDepth = 8;
	constexpr std::size_t MaxSceneValues = 1 << 20;

	SoundFieldRendering::FAmbisonicsDistanceModel ReadDistance(const FSceneReader& Reader, const FJson& Value)
	{
		using SoundFieldRendering::EAmbisonicsDistanceCurve;
		SoundFieldRendering::FAmbisonicsDistanceModel Model;
		Reader.Object(Value, "distance", {"curve", "reference", "maximum", "rolloff", "air"});
		if (Value.contains("curve"))
		{
			const FJson& Curve = Value.at("curve");
			const std::string Name = Curve.is_string() ? Curve.get<std::string>() : "";
			const struct
			{
				const char* Name;
				EAmbisonicsDistanceCurve Curve;
			} Curves[] = {{"none", EAmbisonicsDistanceCurve::None}, {"inverse", EAmbisonicsDistanceCurve::Inverse},
				{"linear", EAmbisonicsDistanceCurve::Linear}, {"exponential", EAmbisonicsDistanceCurve::Exponential}};
			const auto Found = std::find_if(std::begin(Curves), std::end(Curves), [&](const auto& C) { return Name == C.Name; });
			if (Found == std::end(Curves))
			{
				Reader.Fail("distance.curve", "none, inverse, linear or exponential is needed");
			}
			Model.Curve = Found->Curve;
		}
		Model.ReferenceDistance = float(Reader.Number(Value, "distance", "reference", Model.ReferenceDistance, 1e-3, Huge));
		// The reference is read first because it is the lower bound here. A default maximum below
		// it is raised to it, so the maximum is not less than the reference whether or not the
		// file gives one.
		Model.MaximumDistance = float(Reader.Number(Value, "distance", "maximum", std::max(Model.MaximumDistance, Model.ReferenceDistance), Model.ReferenceDistance, Huge));
		Model.Rolloff = float(Reader.Number(Value, "distance", "rolloff", Model.Rolloff, 0.0, 1e3));
		Model.bAirAbsorption = Reader.Flag(Value, "distance", "air", false);
		return Model;
	}

	FSceneSource ReadSource(const FSceneReader& Reader, const FJson& Value, const std::string& Key, const std::string& Folder)
	{
		FSceneSource Source;
		Reader.Object(Value, Key, {"file", "gain", "spread", "nearField", "path"});
		// The order of the tests matters: at() throws on an absent key and get<std::string>() on a
		// value of another type.
		if (!Value.contains("file") || !Value.at("file").is_string() || Value.at("file").get<std::string>().empty())
		{
			Reader.Fail(Key + ".file", Value.contains("file") ? "a file name is needed" : "missing");
		}
		Source.File = Value.at("file").get<std::string>();
		const std::filesystem::path File(Source.File);
		// A relative name is taken from Folder: "a.wav" with the folder "scenes" is a.wav inside
		// scenes. An absolute name, or an empty Folder, leaves the name as written.
		Source.Path = File.is_absolute() || Folder.empty() ? Source.File : (std::filesystem::path(Folder) / File).string();
		Source.GainDb = float(Reader.Number(Value, Key, "gain", 0.0, -200.0, 60.0));
		Source.Spread = float(Reader.Number(Value, Key, "spread", 0.0, 0.0, 360.0));
		Source.bNearField = Reader.Flag(Value, Key, "nearField", false);
		const std::string PathKey = Key + ".path";
		if (!Value.contains("path"))
		{
			Reader.Fail(PathKey, "missing");
		}
		const FJson& Keys = Value.at("path");
		if (!Keys.is_array() || Keys.empty())
		{
			Reader.Fail(PathKey, "a list of at least one key is needed");
		}
		for (size_t Index = 0; Index < Keys.size(); ++Index)
		{
			const std::string KeyName = PathKey + "[" + std::to_string(Index) + "]";
			Reader.Object(Keys[Index], KeyName, {"time", "azimuth", "elevation", "distance"});
			FSceneKey Key_;
			Key_.Time = Reader.Number(Keys[Index], KeyName, "time", 0.0, 0.0, Huge, true);
			Key_.Direction.Azimuth = float(Reader.Number(Keys[Index], KeyName, "azimuth", 0.0, -Huge, Huge, true));
			Key_.Direction.Elevation = float(Reader.Number(Keys[Index], KeyName, "elevation", 0.0, -90.0, 90.0));
			Key_.Distance = float(Reader.Number(Keys[Index], KeyName, "distance", 1.0, 0.0, Huge));
			// Equal times pass: two keys at the same time make the source jump, and
			// EvaluateSceneKeys takes the later of them at that time.
			if (!Source.Keys.empty() && Key_.Time < Source.Keys.back().Time)
			{
				Reader.Fail(KeyName + ".time", "earlier than the key before it");
			}
			Source.Keys.push_back(Key_);
		}
		return Source;
	}

	// A direction as a unit vector: x ahead, y at azimuth 90, z up.
	struct FVector
	{
		double X, Y, Z;
	};

	// The program's clockwise azimuth in y: the conversion back takes the same sign.
	FVector ToVector(const FClockwiseDegrees& Direction)
	{
		const double A = Direction.Azimuth * (Pi / 180.0);
		const double E = Direction.Elevation * (Pi / 180.0);
		return {std::cos(E) * std::cos(A), std::cos(E) * std::sin(A), std::sin(E)};
	}
}

FScene ParseSceneText(const std::string& Text, const std::string& Folder, const std::string& SourceName)
{
	const FSceneReader Reader(SourceName);
	FJson Root;
	try
	{
		std::size_t NumValues = 0;
		// The callback runs during parsing, so a document past the limits is refused before it is
		// built in full. What Fail throws passes the catch below, which takes the JSON library's
		// exceptions only.
		Root = FJson::parse(Text, [&](int Depth, FJson::parse_event_t Event, FJson&) {
			const bool bOpens = Event == FJson::parse_event_t::object_start || Event == FJson::parse_event_t::array_start;
			// The outermost value opens at depth 0, so eight nested levels pass and the ninth is
			// refused.
			if (bOpens && Depth >= MaxSceneDepth)
			{
				Reader.Fail("", "nests lists and objects deeper than a scene does");
			}
			// Key names and closing brackets are not counted: {"a": [1, 2]} counts as four, the
			// object, the list and two numbers.
			if ((bOpens || Event == FJson::parse_event_t::value) && ++NumValues > MaxSceneValues)
			{
				Reader.Fail("", "holds more than " + std::to_string(MaxSceneValues) + " values");
			}
			return true;
		});
	}
	catch (const FJson::exception& Error) // syntax, or a number out of range
	{
		Reader.Fail("", "not JSON: " + QuoteForMessage(Error.what(), "", MaxQuotedNameBytes));
	}
	Reader.Object(Root, "", {"distance", "nearFieldRadius", "sources"});
	FScene Scene;
	if (Root.contains("distance"))
	{
		Scene.Distance = ReadDistance(Reader, Root.at("distance"));
	}
	// Stored in the distance model although its key is at the top level. It must be set after
	// ReadDistance, whose result replaces the whole model.
	Scene.Distance.NearFieldRadius = float(Reader.Number(Root, "", "nearFieldRadius", 2.0, 1e-3, 1e3));
	if (!Root.contains("sources"))
	{
		Reader.Fail("sources", "missing");
	}
	const FJson& Sources = Root.at("sources");
	if (!Sources.is_array() || Sources.empty())
	{
		Reader.Fail("sources", "a list of at least one source is needed");
	}
	for (size_t Index = 0; Index < Sources.size(); ++Index)
	{
		Scene.Sources.push_back(ReadSource(Reader, Sources[Index], "sources[" + std::to_string(Index) + "]", Folder));
	}
	return Scene;
}

FScene ReadSceneFile(const std::string& Path)
{
	std::ifstream File(Path, std::ios::binary);
	if (!File)
	{
		throw FInterchangeError("cannot open the scene file " + QuoteName(Path));
	}
	std::ostringstream Text;
	// An empty file sets the fail bit of Text, not of File, so it passes the check below and is
	// refused by the parser as not JSON.
	Text << File.rdbuf();
	if (File.bad())
	{
		throw FInterchangeError("cannot read the scene file " + QuoteName(Path));
	}
	return ParseSceneText(Text.str(), std::filesystem::path(Path).parent_path().string(), "scene " + QuoteName(Path));
}

// Holds the first key before its time and the last key from its time on; between two keys the
// direction turns at an even rate. With azimuth 0 at 0 s and 90 at 2 s, Time 0.5 gives a fraction
// of 0.25 and azimuth 22.5.
FSceneKey EvaluateSceneKeys(const std::vector<FSceneKey>& Keys, double Time)
{
	if (Keys.empty())
	{
		return FSceneKey{};
	}
	if (Time < Keys.front().Time)
	{
		return Keys.front();
	}
	// The last key at or before Time.
	size_t Index = 0;
	while (Index + 1 < Keys.size() && Keys[Index + 1].Time <= Time)
	{
		++Index;
	}
	if (Index + 1 == Keys.size())
	{
		FSceneKey Last = Keys.back();
		Last.Time = Time;
		return Last;
	}
	const FSceneKey& From = Keys[Index];
	const FSceneKey& To = Keys[Index + 1];
	// No division by zero: the search stopped because To.Time is after Time, and From.Time is at
	// or before it. The fraction is therefore at least 0 and below 1.
	const double Fraction = (Time - From.Time) / (To.Time - From.Time);

	const FVector A = ToVector(From.Direction);
	const FVector B = ToVector(To.Direction);
	const double Dot = A.X * B.X + A.Y * B.Y + A.Z * B.Z;
	const FVector Cross{A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
	const double CrossLength = std::sqrt(Cross.X * Cross.X + Cross.Y * Cross.Y + Cross.Z * Cross.Z);
	// Lies between 0 and pi, so the shorter way round is taken: azimuth 170 to -170 turns 20
	// degrees through 180. Unlike acos of the dot product, atan2 stays accurate for nearly equal
	// and nearly opposite directions.
	const double Angle = std::atan2(CrossLength, Dot);
	// The unit vector at a right angle to A in the plane of the arc.
	FVector Normal;
	if (CrossLength > 1e-9)
	{
		// B less its part along A has the length sin(Angle), so this scale makes it a unit vector.
		// The test above keeps the sine away from zero.
		const double Scale = 1.0 / std::sin(Angle);
		Normal = {(B.X - Dot * A.X) * Scale, (B.Y - Dot * A.Y) * Scale, (B.Z - Dot * A.Z) * Scale};
	}
	else if (Dot < 0.0)
	{
		// Opposite: a quarter turn clockwise of A in the horizontal plane, or ahead from a pole.
		const double Horizontal = std::sqrt(A.X * A.X + A.Y * A.Y);
		// From azimuth 0 to 180 this gives (0, 1, 0), so the source is at azimuth 90 halfway.
		Normal = Horizontal > 1e-9 ? FVector{-A.Y / Horizontal, A.X / Horizontal, 0.0} : FVector{1.0, 0.0, 0.0};
	}
	else
	{
		Normal = {0.0, 0.0, 0.0}; // the same direction: no arc
	}
	const double Turn = Angle * Fraction;
	// A turn of 0 gives A and a turn of Angle gives B, with unit length all along the arc.
	const FVector Along{std::cos(Turn) * A.X + std::sin(Turn) * Normal.X, std::cos(Turn) * A.Y + std::sin(Turn) * Normal.Y,
		std::cos(Turn) * A.Z + std::sin(Turn) * Normal.Z};
	FSceneKey Result;
	Result.Time = Time;
	// Azimuths worked out here lie in -180 to 180 however the file wrote them. Two keys 360
	// degrees apart are the same direction, so a full circle needs keys in between.
	const double Horizontal = std::sqrt(Along.X * Along.X + Along.Y * Along.Y);
	// At a pole the azimuth carries no direction: the first key's is kept.
	Result.Direction.Azimuth =
		Horizontal > 1e-12 ? float(std::atan2(Along.Y, Along.X) * (180.0 / Pi)) : From.Direction.Azimuth;
	Result.Direction.Elevation = float(std::atan2(Along.Z, Horizontal) * (180.0 / Pi));
	Result.Distance = float(From.Distance + (double(To.Distance) - From.Distance) * Fraction);
	return Result;
}

// Out[i] belongs to Scene.Sources[i]. Passing the same vector on each call reuses its storage
// while the number of sources does not grow.
void EvaluateScene(const FScene& Scene, double Time, std::vector<SoundFieldRendering::FAmbisonicsSourceParameters>& Out)
{
	Out.resize(Scene.Sources.size());
	for (size_t Index = 0; Index < Scene.Sources.size(); ++Index)
	{
		const FSceneSource& Source = Scene.Sources[Index];
		const FSceneKey Where = EvaluateSceneKeys(Source.Keys, Time);
		SoundFieldRendering::FAmbisonicsSourceParameters& P = Out[Index];
		P.Direction = Where.Direction;
		P.Distance = Where.Distance;
		// Decibels to an amplitude factor: -20 dB gives 0.1 and 0 dB gives 1.
		P.Gain = float(std::pow(10.0, Source.GainDb / 20.0));
		P.Spread = Source.Spread;
		P.bNearField = Source.bNearField;
	}
}
