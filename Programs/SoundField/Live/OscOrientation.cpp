#include "OscOrientation.h"

#include "Orientation.h"

#include <lo/lo.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace
{
	using FQuat = Vy::Math::TQuat<double>;

	struct FVerdict
	{
		EOscVerdict Verdict = EOscVerdict::Malformed;
		FQuat Orientation;
	};

	// An argument's bytes as a T. liblo packs arguments at 4-byte steps, so a double (or the
	// union as a whole) may sit off its alignment: copy the bytes instead of reading the member.
	template <typename T>
	T ArgumentAs(const lo_arg* Argument)
	{
		T Value;
		std::memcpy(&Value, Argument, sizeof(T));
		return Value;
	}

	std::optional<double> NumberArgument(char Type, const lo_arg* Argument)
	{
		switch (Type)
		{
		case LO_FLOAT:
			return ArgumentAs<float>(Argument);
		case LO_DOUBLE:
			return ArgumentAs<double>(Argument);
		case LO_INT32:
			return ArgumentAs<int32_t>(Argument);
		default:
			return std::nullopt;
		}
	}

	bool Within(double Value, double Limit)
	{
		return std::isfinite(Value) && Value >= -Limit && Value <= Limit;
	}

	FVerdict Judge(const std::string& Path, lo_message Message)
	{
		const int NumArguments = lo_message_get_argc(Message);
		const char* Types = lo_message_get_types(Message);
		lo_arg** Arguments = lo_message_get_argv(Message);
		double Values[4] = {};
		const int Wanted = Path == "/quaternion" ? 4 : (Path == "/ypr" || Path == "/adm/lis/ypr") ? 3 : -1;
		if (Wanted < 0 || NumArguments != Wanted)
		{
			return {};
		}
		for (int Index = 0; Index < Wanted; ++Index)
		{
			const std::optional<double> Value = NumberArgument(Types[Index], Arguments[Index]);
			if (!Value)
			{
				return {};
			}
			Values[Index] = *Value;
		}
		FVerdict Result{EOscVerdict::OutOfRange, FQuat()};
		if (Path == "/quaternion")
		{
			const double Length =
				std::sqrt(Values[0] * Values[0] + Values[1] * Values[1] + Values[2] * Values[2] + Values[3] * Values[3]);
			if (!std::isfinite(Length) || std::fabs(Length - 1.0) > 0.01)
			{
				return Result;
			}
			// Within a millionth it goes as sent (the rotators take 1e-4); beyond, normalised.
			Result.Orientation = std::fabs(Length - 1.0) <= 1e-6
				? FQuat(Values[1], Values[2], Values[3], Values[0])
				: FQuat(Values[1] / Length, Values[2] / Length, Values[3] / Length, Values[0] / Length);
		}
		else
		{
			const bool bAdm = Path == "/adm/lis/ypr";
			if (!Within(Values[0], bAdm ? 180.0 : 360.0) || !Within(Values[1], 90.0) || !Within(Values[2], 180.0))
			{
				return Result;
			}
			// ADM's yaw grows anticlockwise, the program's clockwise: 0 − yaw turns it (+0 for
			// either zero, where a plain negation would make −0 of a sent 0).
			Result.Orientation = MakeRotation(FOrientation{bAdm ? 0.0 - Values[0] : Values[0], Values[1], Values[2]});
		}
		Result.Verdict = EOscVerdict::Accepted;
		return Result;
	}

	void Count(EOscVerdict Verdict, FOscCounts& Counts)
	{
		(Verdict == EOscVerdict::Accepted ? Counts.Accepted
				: Verdict == EOscVerdict::OutOfRange ? Counts.OutOfRange
													 : Counts.Malformed) += 1;
	}

	uint32_t BigEndian32(const unsigned char* Bytes)
	{
		return (uint32_t(Bytes[0]) << 24) | (uint32_t(Bytes[1]) << 16) | (uint32_t(Bytes[2]) << 8) | uint32_t(Bytes[3]);
	}

	// Bundles nested deeper than this are refused rather than followed.
	constexpr int MaxBundleDepth = 8;

	void ReadPacket(const unsigned char* Bytes, std::size_t NumBytes,
		const std::function<void(const FQuat&)>& OnOrientation, FOscCounts& Counts, int Depth)
	{
		static constexpr char BundleTag[] = "#bundle";
		if (NumBytes >= 16 && std::memcmp(Bytes, BundleTag, sizeof(BundleTag)) == 0)
		{
			if (Depth == MaxBundleDepth)
			{
				Count(EOscVerdict::Malformed, Counts);
				return;
			}
			// "#bundle\0", an 8-byte time tag, then elements each led by its 32-bit size. Time
			// tags are not honoured: a head tracker wants its orientation now.
			std::size_t Offset = 16;
			while (Offset + 4 <= NumBytes)
			{
				const std::size_t Size = BigEndian32(Bytes + Offset);
				Offset += 4;
				if (Size > NumBytes - Offset)
				{
					Count(EOscVerdict::Malformed, Counts);
					return;
				}
				ReadPacket(Bytes + Offset, Size, OnOrientation, Counts, Depth + 1);
				Offset += Size;
			}
			return;
		}
		int Status = 0;
		lo_message Message = lo_message_deserialise(const_cast<unsigned char*>(Bytes), NumBytes, &Status);
		if (Message == nullptr)
		{
			Count(EOscVerdict::Malformed, Counts);
			return;
		}
		// The address is the packet's first, zero-terminated string: deserialising checked it.
		const FVerdict Verdict = Judge(std::string(reinterpret_cast<const char*>(Bytes)), Message);
		lo_message_free(Message);
		Count(Verdict.Verdict, Counts);
		if (Verdict.Verdict == EOscVerdict::Accepted)
		{
			OnOrientation(Verdict.Orientation);
		}
	}
}

FOscCounts ReadOscOrientations(const void* Packet, std::size_t NumBytes,
	const std::function<void(const Vy::Math::TQuat<double>&)>& OnOrientation)
{
	FOscCounts Counts;
	ReadPacket(static_cast<const unsigned char*>(Packet), NumBytes, OnOrientation, Counts, 0);
	return Counts;
}
