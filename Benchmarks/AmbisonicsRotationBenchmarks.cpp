// Rotation at every order through FAmbisonicsRotator, beside the plain scalar rotation (the
// block matrices applied frame by frame, Bench::Plain::AmbisonicsRotate):
//  - "rotate-order<N>/steady/…": one orientation, the rotator's matrix kept from the block
//    before (as for a stream whose orientation holds), beside the plain loop on that matrix;
//  - "rotate-order<N>/turning/…": a head turning on by 3° in every block (about 560°/s with
//    256-frame blocks at 48 kHz), every frame rotated by its own interpolated matrix, beside the
//    same segments (same knots, matrix builds and interpolation) in plain loops;
//    "…/turning180/…" half a turn in every block, a knot at every frame.
// Each case first checks that the rotator and the plain path give the same bits.
// "rotation-matrix/order<N>" times one matrix: the rotator's build of a step (single precision,
// Rz · Ry · Rz factors) beside FAmbisonicsRotationMatrix::Set (the recursion in double).
#include "AmbisonicsFormat.h"
#include "AmbisonicsRotation.h"
#include "BenchmarkSupport.h"
#include "PlainReferences.h"
#include "EveryOrderRotation/RotationTurn.h"
#include "EveryOrderRotation/ZyzRotationColumns.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{
	using FQuat = Vy::Math::TQuat<double>;
	using namespace SoundFieldRendering;

	const FQuat Start{0.1, -0.2, 0.3, std::sqrt(1.0 - 0.14)};

	// Start turned by Degrees about a tilted axis.
	FQuat EndOfTurn(double Degrees)
	{
		const double Half = Degrees * std::numbers::pi / 360.0;
		const FQuat Turn(0.6 * std::sin(Half), 0.0, 0.8 * std::sin(Half), std::cos(Half));
		return FQuat(Turn.W * Start.X + Turn.X * Start.W + Turn.Y * Start.Z - Turn.Z * Start.Y,
			Turn.W * Start.Y - Turn.X * Start.Z + Turn.Y * Start.W + Turn.Z * Start.X,
			Turn.W * Start.Z + Turn.X * Start.Y - Turn.Y * Start.X + Turn.Z * Start.W,
			Turn.W * Start.W - Turn.X * Start.X - Turn.Y * Start.Y - Turn.Z * Start.Z);
	}

	struct FOrderCase
	{
		FOrderCase(int InOrder, int InNumFrames)
			: Order(InOrder), NumChannels(NumChannelsOfOrder(InOrder)), NumFrames(InNumFrames),
			  Input(Bench::RandomSamples(size_t(NumFrames) * NumChannels, 17 + InOrder)), Output(Input.size())
		{
		}

		int Order;
		int NumChannels;
		int NumFrames;
		std::vector<float> Input;
		std::vector<float> Output;
		FAmbisonicsRotator Rotator;
		float Columns[FAmbisonicsRotationMatrix::MaxNumBlockElements + 16] = {};
	};

	// The rotator's segments of a stream, in plain loops: knots on the grid of the stream's
	// frames, the second of a segment the first of the next, every frame its own matrix.
	struct FPlainStream
	{
		int64 Frame = 0;
		int64 SegmentEnd = 0;
		int SegmentFrames = 0;
		FQuat KnotRotation[2];
		float Knot[2][FAmbisonicsRotationMatrix::MaxNumBlockElements + 16] = {};
		float Delta[FAmbisonicsRotationMatrix::MaxNumBlockElements + 16] = {};
		int Index = 0;

		void Rotate(FOrderCase& Case, const FQuat& From, const FQuat& To)
		{
			const FTurn Turn = MakeTurn(From, To);
			const auto Along = [&](int64 At) { return OrientationAlong(Turn, double(At - Frame) / Case.NumFrames); };
			const int Span = SegmentSpan(Turn.Angle / Case.NumFrames, FAmbisonicsRotator::MaxSegmentFrames,
				FAmbisonicsRotator::MaxTurnStepDegrees * std::numbers::pi / 180.0);
			for (int Done = 0; Done < Case.NumFrames;)
			{
				const int64 At = Frame + Done;
				if (SegmentFrames == 0 || At == SegmentEnd)
				{
					const int64 Aligned = At & -At;
					const int Length = At == 0 || Aligned > Span ? Span : int(Aligned);
					if (SegmentFrames == 0)
					{
						KnotRotation[Index] = Along(At);
						BuildZyzRotationColumns(KnotRotation[Index], Case.Order, Knot[Index]);
					}
					else
					{
						Index = 1 - Index;
					}
					KnotRotation[1 - Index] = Along(At + Length);
					BuildZyzRotationColumns(KnotRotation[1 - Index], Case.Order, Knot[1 - Index]);
					for (int Element = 0; Element < FAmbisonicsRotationMatrix::MaxNumBlockElements; ++Element)
					{
						Delta[Element] = Knot[1 - Index][Element] - Knot[Index][Element];
					}
					SegmentFrames = Length;
					SegmentEnd = At + Length;
				}
				const int InSegment = int(At - (SegmentEnd - SegmentFrames));
				const int Count = std::min(Case.NumFrames - Done, SegmentFrames - InSegment);
				const size_t Offset = size_t(Done) * Case.NumChannels;
				Bench::Plain::AmbisonicsRotateGliding(Count, Case.Order, Knot[Index], Delta,
					SegmentFractions(SegmentFrames) + InSegment, Case.Input.data() + Offset, Case.Output.data() + Offset);
				Done += Count;
			}
			Frame += Case.NumFrames;
		}
	};

	// A head turning on by TurnDegrees in every block: the orientations at a block's ends.
	struct FTurningHead
	{
		double TurnDegrees;
		int64 Block = 0;
		FQuat From = EndOfTurn(0.0);
		FQuat To = EndOfTurn(TurnDegrees);

		void Next()
		{
			++Block;
			From = To;
			To = EndOfTurn(std::fmod(double(Block + 1) * TurnDegrees, 720.0));
		}
	};

	void Run(benchmark::State& State, FOrderCase& Case, double TurnDegrees, bool bKernel)
	{
		const FQuat End = EndOfTurn(TurnDegrees);
		BuildZyzRotationColumns(End, Case.Order, Case.Columns);
		FTurningHead Head{TurnDegrees};
		FPlainStream Plain;
		for (auto _ : State)
		{
			if (bKernel)
			{
				Case.Rotator.Rotate(Case.Input.data(), int(Case.Input.size()), Case.Output.data(), int(Case.Output.size()),
					Case.NumChannels, Head.From, Head.To);
			}
			else if (TurnDegrees != 0.0)
			{
				Plain.Rotate(Case, Head.From, Head.To);
			}
			else
			{
				Bench::Plain::AmbisonicsRotate(Case.NumFrames, Case.Order, Case.Columns, Case.Input.data(), Case.Output.data());
			}
			if (TurnDegrees != 0.0)
			{
				Head.Next();
			}
			benchmark::DoNotOptimize(Case.Output.data());
			benchmark::ClobberMemory();
		}
	}

	constexpr double TurnsDegrees[] = {0.0, 3.0, 180.0};

	// Three blocks of the stream, the rotator's beside the plain loops'.
	bool SameBits(int Order, int NumFrames)
	{
		bool bSame = true;
		for (const double TurnDegrees : TurnsDegrees)
		{
			FOrderCase Kernel(Order, NumFrames), Plain(Order, NumFrames);
			FTurningHead Head{TurnDegrees};
			FPlainStream PlainStream;
			BuildZyzRotationColumns(Head.To, Order, Plain.Columns);
			for (int Block = 0; Block < 3; ++Block)
			{
				Kernel.Rotator.Rotate(Kernel.Input.data(), int(Kernel.Input.size()), Kernel.Output.data(),
					int(Kernel.Output.size()), Kernel.NumChannels, Head.From, Head.To);
				if (TurnDegrees != 0.0)
				{
					PlainStream.Rotate(Plain, Head.From, Head.To);
					Head.Next();
				}
				else
				{
					Bench::Plain::AmbisonicsRotate(NumFrames, Order, Plain.Columns, Plain.Input.data(), Plain.Output.data());
				}
				bSame = bSame
					&& std::memcmp(Kernel.Output.data(), Plain.Output.data(), sizeof(float) * Plain.Output.size()) == 0;
			}
		}
		return bSame;
	}

	void BuildMatrix(benchmark::State& State, int Order, bool bKernel)
	{
		float Columns[FAmbisonicsRotationMatrix::MaxNumBlockElements + 16];
		FAmbisonicsRotationMatrix Matrix;
		FQuat Q = Start;
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(Q);
			if (bKernel)
			{
				BuildZyzRotationColumns(Q, Order, Columns);
				benchmark::DoNotOptimize(Columns);
			}
			else
			{
				Matrix.Set(Q, Order);
				benchmark::DoNotOptimize(Matrix);
			}
			benchmark::ClobberMemory();
		}
	}

	void RegisterAmbisonicsRotationBenchmarks()
	{
		using Bench::EVariant;
		for (int Order = 1; Order <= MaxAmbisonicOrder; ++Order)
		{
			for (const bool bKernel : {true, false})
			{
				Bench::Register("rotation-matrix/order" + std::to_string(Order), bKernel ? EVariant::Kernel : EVariant::Plain, 0,
					[Order, bKernel](benchmark::State& State) { BuildMatrix(State, Order, bKernel); });
			}
		}
		for (int Order = 1; Order <= MaxAmbisonicOrder; ++Order)
		{
			for (int NumFrames : Bench::BlockSizes)
			{
				const bool bSame = SameBits(Order, NumFrames);
				for (const double TurnDegrees : TurnsDegrees)
				{
					if (TurnDegrees == 180.0 && NumFrames != 256)
					{
						continue;
					}
					const std::string Name = "rotate-order" + std::to_string(Order)
						+ (TurnDegrees == 0.0 ? "/steady" : TurnDegrees == 3.0 ? "/turning" : "/turning180") + "/block"
						+ std::to_string(NumFrames);
					for (const bool bKernel : {true, false})
					{
						const auto Case = std::make_shared<FOrderCase>(Order, NumFrames);
						Bench::Register(Name, bKernel ? EVariant::Kernel : EVariant::Plain, NumFrames,
							[Case, bSame, TurnDegrees, bKernel](benchmark::State& State)
							{
								if (!bSame)
								{
									State.SkipWithError("the rotator and the plain loop give different bits");
									return;
								}
								Run(State, *Case, TurnDegrees, bKernel);
							});
					}
				}
			}
		}
	}

	const Bench::FRegistrar Registrar(&RegisterAmbisonicsRotationBenchmarks);
}
