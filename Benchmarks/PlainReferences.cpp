/*
 * Scalar loops that mix, decode, rotate and archive float samples, working on buffers the caller
 * owns. Audio is interleaved frame by frame, and frame offsets are widened to int64 before the
 * multiplication so that long buffers do not overflow an int32. The order of the additions and the
 * places where a double is rounded to float are part of each result, because callers compare bits.
 * Of the gliding loops, SevenOneGliding hands its moved gains back through the caller's array,
 * FoaRotateGliding moves a private copy of the matrix, and AmbisonicsRotateGliding works out each
 * frame's matrices afresh.
 */
#include "PlainReferences.h"

#include "AmbisonicsFormat.h"
#include "Math/Matrix.h"
#include "Reference/EncodeReference.h"
#include "Reference/GainsReference.h"
#include "Serialization/ArraySerialization.h"

namespace Bench::Plain
{
	namespace
	{
		// Out[r] = Σc M[r][c] · In[c]: products and their sum (left to right) in double, each
		// result rounded once to float. The frame is read whole before anything is stored, so Out
		// may be In.
		void ApplyFoaRotation(const Vy::Math::TMatrix<double>& Matrix, const float* In, float* Out)
		{
			const double X0 = In[0];
			const double X1 = In[1];
			const double X2 = In[2];
			const double X3 = In[3];
			for (int Row = 0; Row < 4; ++Row)
			{
				const double* M = Matrix.M[Row];
				Out[Row] = static_cast<float>(M[0] * X0 + M[1] * X1 + M[2] * X2 + M[3] * X3);
			}
		}
	}

	void EncodeMix(int NumFrames, int NumInputChannels, const float* Input, int NumAmbiChannels, const float* Gains,
		float* Output)
	{
		Reference::EncodeMix(NumFrames, NumInputChannels, Input, NumAmbiChannels, Gains, Output);
	}

	void SoundfieldChannelGains(int Order, float Azimuth, float Elevation, float* OutGains)
	{
		Reference::SoundfieldChannelGains(Order, Azimuth, Elevation, OutGains);
	}

	// Adds to OutputAudio, so the caller must have put valid samples there first. SpeakerGains
	// holds one row of NumAmbiChannels gains per output. The two channel limits are independent
	// and must meet: with 9 channels, 8 and 8 make blocks at 0 and 4 and leave channel 8 to the
	// single loop.
	void DirectDecodeFrames(int32 NumFrames, int32 NumOutputChannels, const float* InputAudio, int32 NumAmbiChannels,
		const float* SpeakerGains, float* OutputAudio, int32 NumBlockChannels, int32 FirstSingleChannel)
	{
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			const float* InFrame = InputAudio + static_cast<int64>(Frame) * NumAmbiChannels;
			float* OutFrame = OutputAudio + static_cast<int64>(Frame) * NumOutputChannels;
			for (int32 Block = 0; Block + 4 <= NumBlockChannels; Block += 4)
			{
				const double X0 = InFrame[Block];
				const double X1 = InFrame[Block + 1];
				const double X2 = InFrame[Block + 2];
				const double X3 = InFrame[Block + 3];
				const float* BlockGains = SpeakerGains + Block;
				for (int32 Output = 0; Output < NumOutputChannels; ++Output)
				{
					const float* G = BlockGains + static_cast<int64>(Output) * NumAmbiChannels;
					// A product of two floats is exact in double, so only the additions round. The
					// odd pair and the even pair are summed apart, and regrouping them could
					// change the last bit.
					const double Sum = (static_cast<double>(G[1]) * X1 + static_cast<double>(G[3]) * X3)
						+ (static_cast<double>(G[0]) * X0 + static_cast<double>(G[2]) * X2);
					// Rounded to float after each block of four; carrying one double across the
					// blocks would give other bits.
					OutFrame[Output] = static_cast<float>(static_cast<double>(OutFrame[Output]) + Sum);
				}
			}
			for (int32 Channel = FirstSingleChannel; Channel < NumAmbiChannels; ++Channel)
			{
				const float X = InFrame[Channel];
				const float* ChannelGains = SpeakerGains + Channel;
				for (int32 Output = 0; Output < NumOutputChannels; ++Output)
				{
					OutFrame[Output] = OutFrame[Output] + ChannelGains[static_cast<int64>(Output) * NumAmbiChannels] * X;
				}
			}
		}
	}

	namespace
	{
		// Widening one factor makes each product a double one; the sum then runs from channel 0 to
		// 3.
		double Dot4(const float* Gains, const float* Samples)
		{
			return static_cast<double>(Gains[0]) * Samples[0] + static_cast<double>(Gains[1]) * Samples[1]
				+ static_cast<double>(Gains[2]) * Samples[2] + static_cast<double>(Gains[3]) * Samples[3];
		}
	}

	void SevenOneSteady(int32 NumWrittenFrames, const float* Input, int32 InputStride, const float* Gains, float* Output)
	{
		for (int32 Frame = 0; Frame < NumWrittenFrames; ++Frame)
		{
			const float* InFrame = Input + static_cast<int64>(Frame) * InputStride;
			float* OutFrame = Output + static_cast<int64>(Frame) * 8;
			for (int32 Speaker = 0; Speaker < 8; ++Speaker)
			{
				OutFrame[Speaker] = static_cast<float>(Dot4(Gains + Speaker * 4, InFrame));
			}
		}
	}

	// The gains move through all NumFrames even where no output is written, and stay moved for the
	// caller. With 4 frames of which 2 are written, output stops after frame 1 but Gains ends four
	// steps on.
	void SevenOneGliding(int32 NumFrames, int32 NumWrittenFrames, const float* Input, int32 InputStride, float* Gains,
		const float* Deltas, float* Output)
	{
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			const bool bWritten = Frame < NumWrittenFrames;
			const float* InFrame = bWritten ? Input + static_cast<int64>(Frame) * InputStride : nullptr;
			float* OutFrame = bWritten ? Output + static_cast<int64>(Frame) * 8 : nullptr;
			for (int32 Speaker = 0; Speaker < 8; ++Speaker)
			{
				float* Row = Gains + Speaker * 4;
				if (bWritten)
				{
					// The row is used before it is stepped, so frame 0 hears the gains exactly as
					// they were passed in.
					OutFrame[Speaker] = static_cast<float>(Dot4(Row, InFrame));
				}
				const float* Delta = Deltas + Speaker * 4;
				for (int32 Channel = 0; Channel < 4; ++Channel)
				{
					Row[Channel] = static_cast<float>(static_cast<double>(Row[Channel]) + static_cast<double>(Delta[Channel]));
				}
			}
		}
	}

	void FoaRotate(int32 NumFrames, const Vy::Math::TMatrix<double>& Matrix, const float* In, float* Out)
	{
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			const int64 Offset = static_cast<int64>(Frame) * 4;
			ApplyFoaRotation(Matrix, In + Offset, Out + Offset);
		}
	}

	// Frame f is rotated by Start plus f steps, so the last frame is one step short of NumFrames
	// steps.
	void FoaRotateGliding(int32 NumFrames, const Vy::Math::TMatrix<double>& Start, const Vy::Math::TMatrix<double>& Step,
		const float* In, float* Out)
	{
		Vy::Math::TMatrix<double> Current = Start;
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			const int64 Offset = static_cast<int64>(Frame) * 4;
			ApplyFoaRotation(Current, In + Offset, Out + Offset);
			for (int Row = 0; Row < 4; ++Row)
			{
				for (int Column = 0; Column < 4; ++Column)
				{
					Current.M[Row][Column] += Step.M[Row][Column];
				}
			}
		}
	}

	void SerializeFloatsOneByOne(FArchive& Ar, TArray<float, TAlignedHeapAllocator<16>>& Array)
	{
		Ar.CountBytes(static_cast<SIZE_T>(Array.Num()) * 4, static_cast<SIZE_T>(Array.Max()) * 4);
		// Starts at 0 when loading, because the archive then supplies the count; when saving it is
		// the count written out.
		int32 SerializeNum = Ar.IsLoading() ? 0 : Array.Num();
		Ar << SerializeNum;
		if (SerializeNum == 0)
		{
			if (Ar.IsLoading())
			{
				Array.Empty();
			}
			return;
		}
		VY_CHECK(SerializeNum >= 0);
		const int64 RemainingBytes = Ar.IsLoading() ? Ar.GetRemainingBytes() : FArchive::UnknownRemainingBytes;
		// The count is widened before the multiplication: 2^30 floats are 2^32 bytes, beyond an
		// int32.
		const bool bMoreThanRemains =
			RemainingBytes != FArchive::UnknownRemainingBytes && static_cast<int64>(SerializeNum) * 4 > RemainingBytes;
		// Refuses a bad count before the array is touched, so a failed load keeps its old
		// contents. A count of 1000 with 100 bytes left fails, as it needs 4000.
		if (Ar.IsError() || SerializeNum < 0 || (Ar.IsSizeLimited() && SerializeNum > MaxSizeLimitedArrayNum) || bMoreThanRemains)
		{
			Ar.SetError();
			return;
		}
		if (Ar.IsLoading())
		{
			Array.Empty(SerializeNum);
			for (int32 Index = 0; Index < SerializeNum; ++Index)
			{
				const int32 Added = Array.Add(0.0f);
				Ar << Array.GetData()[Added];
			}
		}
		else
		{
			float* Elements = Array.GetData();
			for (int32 Index = 0; Index < SerializeNum; ++Index)
			{
				Ar << Elements[Index];
			}
		}
	}

	void AmbisonicsRotate(int32 NumFrames, int32 Order, const float* Columns, const float* In, float* Out)
	{
		const int32 NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			const float* X = In + static_cast<int64>(Frame) * NumChannels;
			float* Y = Out + static_cast<int64>(Frame) * NumChannels;
			Y[0] = X[0];
			for (int32 Degree = 1; Degree <= Order; ++Degree)
			{
				const int32 Size = 2 * Degree + 1;
				const int32 First = Degree * Degree;
				// Skips the squares of the lower degrees, the sum of (2k + 1)²: degree 1 starts at
				// 1, degree 2 at 10, degree 3 at 35.
				const float* Block = Columns + Degree * (4 * Degree * Degree - 1) / 3;
				for (int32 Row = 0; Row < Size; ++Row)
				{
					// Starts from the first product, not from 0, which would turn a sum of
					// negative zeros into positive zero.
					float Sum = Block[Row] * X[First];
					for (int32 Column = 1; Column < Size; ++Column)
					{
						Sum = Sum + Block[Column * Size + Row] * X[First + Column];
					}
					Y[First + Row] = Sum;
				}
			}
		}
	}

	void AmbisonicsRotateGliding(int32 NumFrames, int32 Order, const float* Start, const float* Delta,
		const float* Fractions, const float* In, float* Out)
	{
		const int32 NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		// The block offset formula taken one degree further gives the total: 10 elements at order
		// 1, 84 at order 3 and 286 at order 5, the highest that Columns can hold.
		const int32 NumElements = (Order + 1) * (4 * (Order + 1) * (Order + 1) - 1) / 3;
		float Columns[286];
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			for (int32 Element = 0; Element < NumElements; ++Element)
			{
				const float Step = Fractions[Frame] * Delta[Element];
				Columns[Element] = Start[Element] + Step;
			}
			AmbisonicsRotate(1, Order, Columns, In + static_cast<int64>(Frame) * NumChannels,
				Out + static_cast<int64>(Frame) * NumChannels);
		}
	}
}
