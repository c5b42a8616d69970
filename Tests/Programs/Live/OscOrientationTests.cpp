/*
 * Feeds OSC packets to ReadOscOrientations and checks how each message is counted and which
 * orientations reach the callback. Message packets are mostly serialised by liblo, while bundles
 * are put together byte by byte around them. Read gathers the counts and the orientations of one
 * packet, in the order they were handed over. One test takes a single message per packet through a
 * table of cases; the other takes nested and shortened bundles.
 */
#include "OscOrientation.h"

#include "Orientation.h"

#include <gtest/gtest.h>
#include <lo/lo.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace
{
	using FQuat = Vy::Math::TQuat<double>;

	// The bytes of a message built by Build.
	template <typename FBuild>
	std::vector<unsigned char> Serialise(const char* Path, FBuild&& Build)
	{
		lo_message Message = lo_message_new();
		Build(Message);
		size_t Size = 0;
		// With a null destination liblo allocates the buffer itself and writes its length to Size,
		// so the bytes are ours to free, apart from the message. They are copied into Packet
		// first.
		void* Bytes = lo_message_serialise(Message, Path, nullptr, &Size);
		std::vector<unsigned char> Packet(static_cast<unsigned char*>(Bytes), static_cast<unsigned char*>(Bytes) + Size);
		free(Bytes);
		lo_message_free(Message);
		return Packet;
	}

	std::vector<unsigned char> Floats(const char* Path, std::vector<float> Values)
	{
		// Capturing Values by reference is enough, because Serialise runs the lambda before it
		// returns.
		return Serialise(Path, [&](lo_message Message) {
			for (const float Value : Values)
			{
				lo_message_add_float(Message, Value);
			}
		});
	}

	struct FMessageCase
	{
		const char* Name;
		std::vector<unsigned char> Packet;
		EOscVerdict Verdict;
		std::optional<FQuat> Orientation; // when accepted
	};

	struct FRead
	{
		FOscCounts Counts;
		std::vector<FQuat> Orientations;
	};

	FRead Read(const std::vector<unsigned char>& Packet)
	{
		FRead Result;
		Result.Counts = ReadOscOrientations(Packet.data(), Packet.size(),
			[&Result](const FQuat& Orientation) { Result.Orientations.push_back(Orientation); });
		return Result;
	}

	TEST(OscOrientation, EachAddressMeansTheProgramsOrientationAndBadMessagesAreRefused)
	{
		// Half of a 20° turn in radians, about 0.1745: the quaternion of a turn holds the cosine
		// and sine of half its angle. The message carries w first, while FQuat's constructor takes
		// it last.
		const double Half = 20.0 * 3.141592653589793 / 360.0;
		const float Norm = 1.005f;
		// The refused angles lie half a degree past their limits, while the doubles case puts
		// pitch and roll exactly on 90 and -180 and is accepted. Infinity and NaN are well-formed
		// floats, so they count as out of range, not as malformed.
		const std::vector<FMessageCase> Cases{
			{"ypr", Floats("/ypr", {30.0f, -10.0f, 5.0f}), EOscVerdict::Accepted, MakeRotation({30.0, -10.0, 5.0})},
			{"ypr of integers", Serialise("/ypr", [](lo_message M) { lo_message_add_int32(M, -90); lo_message_add_int32(M, 0); lo_message_add_int32(M, 0); }),
				EOscVerdict::Accepted, MakeRotation({-90.0, 0.0, 0.0})},
			{"ypr of doubles", Serialise("/ypr", [](lo_message M) { lo_message_add_double(M, 0.25); lo_message_add_double(M, 90.0); lo_message_add_double(M, -180.0); }),
				EOscVerdict::Accepted, MakeRotation({0.25, 90.0, -180.0})},
			{"ADM-OSC yaw grows to the left", Floats("/adm/lis/ypr", {30.0f, 10.0f, 0.0f}), EOscVerdict::Accepted,
				MakeRotation({-30.0, 10.0, 0.0})},
			{"unit quaternion as it is", Serialise("/quaternion", [&](lo_message M) { lo_message_add_double(M, std::cos(Half)); lo_message_add_double(M, 0.0); lo_message_add_double(M, 0.0); lo_message_add_double(M, std::sin(Half)); }),
				EOscVerdict::Accepted, MakeRotation({20.0, 0.0, 0.0})},
			{"quaternion within 1 % normalised", Floats("/quaternion", {Norm, 0.0f, 0.0f, 0.0f}), EOscVerdict::Accepted,
				FQuat(0.0, 0.0, 0.0, 1.0)},
			{"ypr, two numbers", Floats("/ypr", {30.0f, 0.0f}), EOscVerdict::Malformed, std::nullopt},
			{"ypr, four numbers", Floats("/ypr", {30.0f, 0.0f, 0.0f, 0.0f}), EOscVerdict::Malformed, std::nullopt},
			{"ypr with a string", Serialise("/ypr", [](lo_message M) { lo_message_add_float(M, 1.0f); lo_message_add_string(M, "up"); lo_message_add_float(M, 1.0f); }),
				EOscVerdict::Malformed, std::nullopt},
			{"unknown address", Floats("/yaw", {30.0f}), EOscVerdict::Malformed, std::nullopt},
			{"not OSC", {'h', 'e', 'l', 'l', 'o', 0, 0}, EOscVerdict::Malformed, std::nullopt},
			{"ypr, yaw beyond 360", Floats("/ypr", {360.5f, 0.0f, 0.0f}), EOscVerdict::OutOfRange, std::nullopt},
			{"ypr, pitch beyond 90", Floats("/ypr", {0.0f, -90.5f, 0.0f}), EOscVerdict::OutOfRange, std::nullopt},
			{"ypr, roll beyond 180", Floats("/ypr", {0.0f, 0.0f, 180.5f}), EOscVerdict::OutOfRange, std::nullopt},
			{"ypr, infinite", Floats("/ypr", {INFINITY, 0.0f, 0.0f}), EOscVerdict::OutOfRange, std::nullopt},
			{"ADM-OSC yaw beyond 180", Floats("/adm/lis/ypr", {180.5f, 0.0f, 0.0f}), EOscVerdict::OutOfRange, std::nullopt},
			{"quaternion 2 % long", Floats("/quaternion", {1.02f, 0.0f, 0.0f, 0.0f}), EOscVerdict::OutOfRange, std::nullopt},
			{"quaternion not a number", Floats("/quaternion", {NAN, 0.0f, 0.0f, 0.0f}), EOscVerdict::OutOfRange, std::nullopt},
		};
		for (const FMessageCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			const FRead Result = Read(Case.Packet);
			// All three counts are compared, so a message counted under two verdicts fails too.
			EXPECT_EQ(Result.Counts.Accepted, Case.Verdict == EOscVerdict::Accepted ? 1 : 0);
			EXPECT_EQ(Result.Counts.Malformed, Case.Verdict == EOscVerdict::Malformed ? 1 : 0);
			EXPECT_EQ(Result.Counts.OutOfRange, Case.Verdict == EOscVerdict::OutOfRange ? 1 : 0);
			// A refused message must hand over nothing. This has to be an ASSERT, since element 0
			// is read below.
			ASSERT_EQ(Result.Orientations.size(), Case.Orientation ? 1u : 0u);
			if (Case.Orientation)
			{
				EXPECT_EQ(Result.Orientations[0], *Case.Orientation);
			}
		}
	}

	// A bundle: "#bundle", a time tag, then each element after its big-endian size.
	std::vector<unsigned char> Bundle(const std::vector<std::vector<unsigned char>>& Elements)
	{
		// Eight bytes of name with its terminating zero, then the eight-byte time tag 1, which in
		// OSC means "immediately".
		std::vector<unsigned char> Bytes{'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
		for (const std::vector<unsigned char>& Element : Elements)
		{
			const uint32_t Size = static_cast<uint32_t>(Element.size());
			// A /ypr message of three floats has 28 bytes (8 address, 8 type tags, 12 values), so
			// its size is written 0, 0, 0, 28.
			Bytes.insert(Bytes.end(), {static_cast<unsigned char>(Size >> 24), static_cast<unsigned char>(Size >> 16),
										  static_cast<unsigned char>(Size >> 8), static_cast<unsigned char>(Size)});
			Bytes.insert(Bytes.end(), Element.begin(), Element.end());
		}
		return Bytes;
	}

	TEST(OscOrientation, BundlesAreReadInOrderAndACutOneIsMalformed)
	{
		const std::vector<unsigned char> Inner = Bundle({Floats("/ypr", {10.0f, 0.0f, 0.0f}), Floats("/ypr", {0.0f, 99.0f, 0.0f})});
		// The refused pitch of 99 in the inner bundle doesn't stop the reading: the one-number
		// message after it is still counted, as malformed.
		const FRead Result = Read(Bundle({Floats("/ypr", {20.0f, 0.0f, 0.0f}), Inner, Floats("/ypr", {1.0f})}));
		EXPECT_EQ(Result.Counts.Accepted, 2);
		EXPECT_EQ(Result.Counts.OutOfRange, 1);
		EXPECT_EQ(Result.Counts.Malformed, 1);
		ASSERT_EQ(Result.Orientations.size(), 2u);
		EXPECT_EQ(Result.Orientations[0], MakeRotation({20.0, 0.0, 0.0}));
		EXPECT_EQ(Result.Orientations[1], MakeRotation({10.0, 0.0, 0.0}));

		std::vector<unsigned char> Cut = Bundle({Floats("/ypr", {20.0f, 0.0f, 0.0f})});
		// The bundle shrinks from 48 bytes to 44, so its element still claims 28 bytes where 24
		// are left.
		Cut.resize(Cut.size() - 4);
		const FRead CutResult = Read(Cut);
		EXPECT_EQ(CutResult.Counts.Accepted, 0);
		EXPECT_EQ(CutResult.Counts.Malformed, 1);
	}
}
