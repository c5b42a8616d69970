// Extended ambiX CAF files and the conversion behind them; the first byte picks the half.
//  - Even: the rest is a file, read as the program reads an ambisonics input (libambix's
//    description of a CAF, its adaptor matrix, the channel counts) and converted block by
//    block. A refusal must be one short FProgramError line; a format that is read must have
//    finite gains of the shape its counts say, and the conversion must count exactly the
//    samples it made not finite of finite frames.
//  - Odd: the rest is a matrix (its shape, gains, strides) and frames. Apply must give, bit for
//    bit, the plain sums in double from +0 in input order, rounded to float once (the identity's
//    copy included), and write nothing outside the outputs' places in each frame.
#include "AmbisonicConventions.h"
#include "AmbisonicsFiles.h"
#include "AudioFile.h"
#include "OneLineMessage.h"
#include "ProgramError.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
	constexpr std::size_t MaxMessageBytes = 400;
	constexpr float Guard = -1234.5f;

	bool AreSameResults(float Left, float Right)
	{
		return (std::isnan(Left) && std::isnan(Right)) || std::bit_cast<uint32_t>(Left) == std::bit_cast<uint32_t>(Right);
	}

	// Reads the bytes as a value of T, or zeros past the end.
	template <typename T>
	T Take(const uint8_t*& Bytes, const uint8_t* End)
	{
		T Value{};
		const std::size_t Count = std::min<std::size_t>(sizeof(T), static_cast<std::size_t>(End - Bytes));
		std::memcpy(&Value, Bytes, Count);
		Bytes += Count;
		return Value;
	}

	// Gains from a palette of special values or taken whole from the bytes.
	double TakeGain(const uint8_t*& Bytes, const uint8_t* End)
	{
		constexpr double Palette[] = {0.0, -0.0, 1.0, -1.0, 0.5, 1.4142135623730951, 3.0e38, 1.0e300, 1.0e-310};
		const uint8_t Pick = Take<uint8_t>(Bytes, End);
		return Pick < 2 * std::size(Palette) ? Palette[Pick % std::size(Palette)] : static_cast<double>(Take<float>(Bytes, End));
	}

	void FuzzConversion(const uint8_t* Bytes, const uint8_t* End)
	{
		const bool bIdentity = (Take<uint8_t>(Bytes, End) & 1) != 0;
		FChannelMatrix Matrix;
		Matrix.NumInputs = 1 + Take<uint8_t>(Bytes, End) % 40;
		Matrix.NumOutputs = bIdentity ? Matrix.NumInputs : 1 + Take<uint8_t>(Bytes, End) % 40;
		if (bIdentity)
		{
			Matrix = FChannelMatrix::Identity(Matrix.NumInputs);
		}
		else
		{
			for (int32 Index = 0; Index < Matrix.NumInputs * Matrix.NumOutputs; ++Index)
			{
				Matrix.Gains.push_back(TakeGain(Bytes, End));
			}
		}
		const int32 InStride = Matrix.NumInputs + Take<uint8_t>(Bytes, End) % 3;
		const int32 OutStride = Matrix.NumOutputs + Take<uint8_t>(Bytes, End) % 3;
		const int32 NumFrames = std::min<int32>(64, static_cast<int32>((End - Bytes) / (sizeof(float) * InStride)));
		std::vector<float> In(static_cast<std::size_t>(NumFrames) * InStride);
		for (float& Sample : In)
		{
			Sample = Take<float>(Bytes, End);
		}
		std::vector<float> Out(static_cast<std::size_t>(NumFrames) * OutStride, Guard);
		Matrix.Apply(In.data(), InStride, NumFrames, Out.data(), OutStride);
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			for (int32 Output = 0; Output < OutStride; ++Output)
			{
				const float Written = Out[static_cast<std::size_t>(Frame) * OutStride + Output];
				if (Output >= Matrix.NumOutputs)
				{
					if (std::bit_cast<uint32_t>(Written) != std::bit_cast<uint32_t>(Guard))
					{
						std::abort();
					}
					continue;
				}
				double Sum = 0.0;
				for (int32 Input = 0; Input < Matrix.NumInputs; ++Input)
				{
					Sum += Matrix.At(Output, Input) * static_cast<double>(In[static_cast<std::size_t>(Frame) * InStride + Input]);
				}
				if (!AreSameResults(static_cast<float>(Sum), Written))
				{
					std::abort();
				}
			}
		}
	}

	void FuzzFile(const uint8_t* Bytes, std::size_t Size)
	{
		const int Descriptor = memfd_create("fuzz-ambix", 0);
		if (Descriptor < 0)
		{
			return;
		}
		if (write(Descriptor, Bytes, Size) == static_cast<ssize_t>(Size))
		{
			try
			{
				FAudioFileReader Reader("/proc/self/fd/" + std::to_string(Descriptor));
				const FAmbisonicsInputFormat Format = DetectAmbisonicsInput(Reader, std::nullopt);
				const FChannelMatrix& Matrix = Format.ToAmbiX;
				if (Matrix.NumOutputs != Format.GetNumAmbiChannels()
					|| Matrix.NumInputs + Format.NumExtraChannels != Format.NumFileChannels
					|| Matrix.Gains.size() != static_cast<std::size_t>(Matrix.NumInputs) * Matrix.NumOutputs
					|| !std::all_of(Matrix.Gains.begin(), Matrix.Gains.end(), [](double Gain) { return std::isfinite(Gain); }))
				{
					std::abort();
				}
				AlignedFloatBuffer FileFrames;
				AlignedFloatBuffer Ambi;
				AlignedFloatBuffer Extra;
				for (int Blocks = 0; Blocks < 16 && Reader.ReadFrames(FileFrames, 256) > 0; ++Blocks)
				{
					const int64 Counted = ConvertInputFrames(Format, FileFrames, Ambi, Extra);
					const int32 NumFrames = FileFrames.Num() / Format.NumFileChannels;
					int64 Expected = 0;
					for (int32 Frame = 0; Frame < NumFrames; ++Frame)
					{
						bool bFinite = true;
						for (int32 Channel = 0; Channel < Matrix.NumInputs; ++Channel)
						{
							bFinite = bFinite && std::isfinite(FileFrames[Frame * Format.NumFileChannels + Channel]);
						}
						for (int32 Channel = 0; bFinite && Channel < Matrix.NumOutputs; ++Channel)
						{
							Expected += std::isfinite(Ambi[Frame * Matrix.NumOutputs + Channel]) ? 0 : 1;
						}
					}
					if (Counted != Expected || Ambi.Num() != NumFrames * Matrix.NumOutputs
						|| Extra.Num() != NumFrames * Format.NumExtraChannels)
					{
						std::abort();
					}
				}
			}
			catch (const FProgramError& Error)
			{
				AbortUnlessOneLine(Error.what(), MaxMessageBytes);
			}
		}
		close(Descriptor);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size)
{
	if (Size == 0)
	{
		return 0;
	}
	if ((Bytes[0] & 1) == 0)
	{
		FuzzFile(Bytes + 1, Size - 1);
	}
	else
	{
		FuzzConversion(Bytes + 1, Bytes + Size);
	}
	return 0;
}
