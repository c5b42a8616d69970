// Rotation at every order through FAmbisonicsRotator, beside the plain scalar rotation (the
// block matrices applied frame by frame, Bench::Plain::AmbisonicsRotate):
//  - "rotate-order<N>/steady/…": one orientation, the rotator's matrix kept from the block
//    before (as for a stream whose orientation holds), beside the plain loop on that matrix;
//  - "rotate-order<N>/turning/…": a turn of 3° across every block (a head turning at about
//    560°/s with 256-frame blocks at 48 kHz), the rotator rebuilding the matrix of every step,
//    beside the same steps (same orientations and matrix builds) applied by the plain loop;
//    "…/turning180/…" half a turn across the block, the most steps a block takes.
// Each case first checks that the rotator and the plain path give the same bits.
// "rotation-matrix/order<N>" times one matrix: the rotator's build of a step (single precision,
// Rz · Ry · Rz factors) beside FAmbisonicsRotationMatrix::Set (the recursion in double).
#include "AmbisonicsRotation.h"
#include "BenchmarkSupport.h"
#include "PlainReferences.h"
#include "EveryOrderRotation/RotationTurn.h"
#include "EveryOrderRotation/ZyzRotationColumns.h"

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
			: Order(InOrder), NumChannels((InOrder + 1) * (InOrder + 1)), NumFrames(InNumFrames),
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

	// The rotator's turn, its steps applied by the plain loop.
	void PlainTurn(FOrderCase& Case, const FQuat& End)
	{
		const FTurn Turn = MakeTurn(Start, End);
		const int NumSteps = NumTurnSteps(Turn, Case.NumFrames,
			FAmbisonicsRotator::MaxTurnStepDegrees * std::numbers::pi / 180.0, FAmbisonicsRotator::MinTurnStepFrames);
		for (int Step = 0; Step < NumSteps; ++Step)
		{
			const int First = FirstFrameOfStep(Step, NumSteps, Case.NumFrames);
			const int NumStepFrames = FirstFrameOfStep(Step + 1, NumSteps, Case.NumFrames) - First;
			BuildZyzRotationColumns(OrientationAlong(Turn, (First + 0.5 * (NumStepFrames - 1)) / Case.NumFrames),
				Case.Order, Case.Columns);
			const size_t Offset = size_t(First) * Case.NumChannels;
			Bench::Plain::AmbisonicsRotate(NumStepFrames, Case.Order, Case.Columns, Case.Input.data() + Offset,
				Case.Output.data() + Offset);
		}
	}

	void Run(benchmark::State& State, FOrderCase& Case, double TurnDegrees, bool bKernel)
	{
		const bool bTurning = TurnDegrees != 0.0;
		const FQuat End = EndOfTurn(TurnDegrees);
		const FQuat From = bTurning ? Start : End;
		BuildZyzRotationColumns(End, Case.Order, Case.Columns);
		for (auto _ : State)
		{
			if (bKernel)
			{
				Case.Rotator.Rotate(Case.Input.data(), int(Case.Input.size()), Case.Output.data(), int(Case.Output.size()),
					Case.NumChannels, From, End);
			}
			else if (bTurning)
			{
				PlainTurn(Case, End);
			}
			else
			{
				Bench::Plain::AmbisonicsRotate(Case.NumFrames, Case.Order, Case.Columns, Case.Input.data(), Case.Output.data());
			}
			benchmark::DoNotOptimize(Case.Output.data());
			benchmark::ClobberMemory();
		}
	}

	constexpr double TurnsDegrees[] = {0.0, 3.0, 180.0};

	bool SameBits(int Order, int NumFrames)
	{
		bool bSame = true;
		for (const double TurnDegrees : TurnsDegrees)
		{
			const FQuat End = EndOfTurn(TurnDegrees);
			FOrderCase Kernel(Order, NumFrames), Plain(Order, NumFrames);
			Kernel.Rotator.Rotate(Kernel.Input.data(), int(Kernel.Input.size()), Kernel.Output.data(),
				int(Kernel.Output.size()), Kernel.NumChannels, TurnDegrees != 0.0 ? Start : End, End);
			if (TurnDegrees != 0.0)
			{
				PlainTurn(Plain, End);
			}
			else
			{
				BuildZyzRotationColumns(End, Order, Plain.Columns);
				Bench::Plain::AmbisonicsRotate(NumFrames, Order, Plain.Columns, Plain.Input.data(), Plain.Output.data());
			}
			bSame = bSame && std::memcmp(Kernel.Output.data(), Plain.Output.data(), sizeof(float) * Plain.Output.size()) == 0;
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
		for (int Order = 1; Order <= 5; ++Order)
		{
			for (const bool bKernel : {true, false})
			{
				Bench::Register("rotation-matrix/order" + std::to_string(Order), bKernel ? EVariant::Kernel : EVariant::Plain, 0,
					[Order, bKernel](benchmark::State& State) { BuildMatrix(State, Order, bKernel); });
			}
		}
		for (int Order = 1; Order <= 5; ++Order)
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
