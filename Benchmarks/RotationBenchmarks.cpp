// The first-order rotations: "rotate-in-place/…" is FoaRotationInPlace (its matrix built every
// call, then every frame rotated) beside the same matrix and the module's former loop;
// "rotate-bed/…" is RotateFirstOrderAmbisonicsBed, steady (both orientations equal) or
// gliding (they differ, the matrix moving across the block), beside the same matrices and the
// former loops; "copy/…" copies a block of the same bytes, the memory traffic any rotation of
// it needs at least. "…-memory/…" take each block from a ring far larger than the caches, so
// that its bytes come from main memory: the copy, and the rotation kernel in place beside the
// former loop.
#include "BenchmarkSupport.h"
#include "FoaRotation/FoaRotationMatrix.h"
#include "Listener/ListenerAngles.h"
#include "PlainReferences.h"
#include "SoundFieldDecoder.h"

#include "Kernels/KernelLevel.h"
#include "Kernels/KernelTable.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
	// The fixed seed gives two cases of one size the same Input, which SameBits relies on when it
	// compares their outputs. Both buffers hold NumFrames × 4 floats, so their sizes match in the
	// copies below.
	struct FRotationCase
	{
		explicit FRotationCase(int InNumFrames) : NumFrames(InNumFrames)
		{
			const std::vector<float> Samples = Bench::RandomSamples(size_t(NumFrames) * 4, 31);
			Input.NumChannels = 4;
			Input.AudioBuffer.Append(Samples.data(), static_cast<int32>(Samples.size()));
			Output.NumChannels = 4;
			Output.AudioBuffer.AddZeroed(NumFrames * 4);
		}

		int NumFrames;
		FAmbisonicsSoundfieldBuffer Input;
		FAmbisonicsSoundfieldBuffer Output;
	};

	constexpr float XDegrees = 170.0f, YDegrees = -20.0f, ZDegrees = 30.0f;
	// Two nearby orientations. Passing End for both ends makes a bed steady; passing Start as the
	// earlier one makes it glide. They must stay above Registrar, because objects of one file are
	// initialised in order and registration reads them through SameBits.
	const Vy::Math::TQuat<double> End{0.1, -0.2, 0.3, 0.927};
	const Vy::Math::TQuat<double> Start{0.12, -0.21, 0.28, 0.93};

	// The angles come from Euler in degrees and are narrowed to float before they are scaled to
	// radians. Scaling in double first could change the last bits of the matrix, and with them the
	// comparison in SameBits.
	Vy::Math::TMatrix<double> MatrixForEuler(const Vy::Math::TQuat<double>& Rotation)
	{
		using SoundFieldRendering::DegreesToRadians;
		const Vy::Math::TVector<double> Euler = Rotation.Euler();
		return SoundFieldRendering::MakeFoaRotationMatrix(static_cast<float>(Euler.X) * DegreesToRadians,
			static_cast<float>(Euler.Y) * DegreesToRadians, static_cast<float>(Euler.Z) * DegreesToRadians);
	}

	void InPlace(benchmark::State& State, FRotationCase& Case, bool bKernel)
	{
		AlignedFloatBuffer& Frames = Case.Output.AudioBuffer;
		// Copied once, outside the timing. Each iteration then rotates what the last one left, so
		// the samples are not the same from block to block, but the work is.
		std::memcpy(Frames.GetData(), Case.Input.AudioBuffer.GetData(), sizeof(float) * Frames.Num());
		for (auto _ : State)
		{
			if (bKernel)
			{
				FSoundFieldDecoder::FoaRotationInPlace(Frames, XDegrees, YDegrees, ZDegrees);
			}
			else
			{
				using SoundFieldRendering::DegreesToRadians;
				// Turns the arguments of FoaRotationInPlace into the angles the matrix wants: X of
				// 170 becomes 10 degrees, Y of -20 becomes 20, and Z stays 30. It is inside the
				// loop so that the plain variant also pays for its matrix in every block.
				const Vy::Math::TMatrix<double> Matrix = SoundFieldRendering::MakeFoaRotationMatrix(
					(180.0f - XDegrees) * DegreesToRadians, YDegrees * -DegreesToRadians, ZDegrees * DegreesToRadians);
				Bench::Plain::FoaRotate(Frames.Num() / 4, Matrix, Frames.GetData(), Frames.GetData());
			}
			benchmark::DoNotOptimize(Frames.GetData());
			benchmark::ClobberMemory();
		}
	}

	void Bed(benchmark::State& State, FRotationCase& Case, bool bGliding, bool bKernel)
	{
		// A steady run gets End as its earlier orientation too, so both ends are equal.
		const Vy::Math::TQuat<double>& From = bGliding ? Start : End;
		for (auto _ : State)
		{
			if (bKernel)
			{
				FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(Case.Input, Case.Output, End, From);
			}
			else
			{
				// The module's steps before its loops: both Euler vectors, the end matrix and, when
				// gliding, the start matrix and the step.
				const Vy::Math::TMatrix<double> EndMatrix = MatrixForEuler(End);
				const float* In = Case.Input.AudioBuffer.GetData();
				float* Out = Case.Output.AudioBuffer.GetData();
				if (!bGliding)
				{
					// The result is not needed for a steady block; it is computed, and kept from
					// being optimised away, only so that the work matches.
					benchmark::DoNotOptimize(From.Euler());
					Bench::Plain::FoaRotate(Case.NumFrames, EndMatrix, In, Out);
				}
				else
				{
					const Vy::Math::TMatrix<double> StartMatrix = MatrixForEuler(From);
					// The count passes through float before it becomes a double divisor. This is
					// exact up to 2^24 frames, so a block of 256 divides by exactly 256. SameBits
					// divides in the same way, and the two must be changed together.
					const double NumSteps = static_cast<double>(static_cast<float>(Case.NumFrames));
					Vy::Math::TMatrix<double> Step;
					for (int Row = 0; Row < 4; ++Row)
					{
						for (int Column = 0; Column < 4; ++Column)
						{
							Step.M[Row][Column] = (EndMatrix.M[Row][Column] - StartMatrix.M[Row][Column]) / NumSteps;
						}
					}
					Bench::Plain::FoaRotateGliding(Case.NumFrames, StartMatrix, Step, In, Out);
				}
			}
			benchmark::DoNotOptimize(Case.Output.AudioBuffer.GetData());
			benchmark::ClobberMemory();
		}
	}

	void Copy(benchmark::State& State, FRotationCase& Case)
	{
		for (auto _ : State)
		{
			std::memcpy(Case.Output.AudioBuffer.GetData(), Case.Input.AudioBuffer.GetData(),
				sizeof(float) * Case.Input.AudioBuffer.Num());
			benchmark::DoNotOptimize(Case.Output.AudioBuffer.GetData());
			benchmark::ClobberMemory();
		}
	}

	// 64 MiB of first-order frames, each block of a call the next in turn: no block is still in
	// a cache when its turn comes again.
	struct FMemoryRing
	{
		// 2^24 floats of 4 bytes, the 64 MiB, in Source and again in Destination.
		static constexpr size_t NumFloats = size_t(16) << 20;
		std::vector<float> Source = Bench::RandomSamples(NumFloats, 32);
		std::vector<float> Destination = std::vector<float>(NumFloats, 0.0f);

		// Built on the first call, so the two large buffers are allocated only once a benchmark
		// that needs them runs. The ring is then shared, and in-place rotations leave their
		// results in Source for later runs.
		static FMemoryRing& Get()
		{
			static FMemoryRing Ring;
			return Ring;
		}
	};

	// Variant 0 copies, 1 runs the rotation kernel and any other value runs the plain loop. The
	// matrix is built once before the loop, so unlike InPlace this times the frames alone.
	void FromMemory(benchmark::State& State, int NumFrames, int Variant)
	{
		FMemoryRing& Ring = FMemoryRing::Get();
		const size_t BlockFloats = size_t(NumFrames) * 4;
		// At 256 frames a block is 1024 floats and the ring holds 16384 of them. The division
		// rounds down, so a block never runs past the end of the ring.
		const size_t NumBlocks = FMemoryRing::NumFloats / BlockFloats;
		using SoundFieldRendering::DegreesToRadians;
		const Vy::Math::TMatrix<double> Matrix = SoundFieldRendering::MakeFoaRotationMatrix(
			(180.0f - XDegrees) * DegreesToRadians, YDegrees * -DegreesToRadians, ZDegrees * DegreesToRadians);
		size_t Block = 0;
		for (auto _ : State)
		{
			float* Frames = Ring.Source.data() + Block * BlockFloats;
			if (Variant == 0)
			{
				std::memcpy(Ring.Destination.data() + Block * BlockFloats, Frames, sizeof(float) * BlockFloats);
			}
			else if (Variant == 1)
			{
				SoundFieldRendering::GetKernels().FoaRotate(NumFrames, &Matrix.M[0][0], Frames, Frames);
			}
			else
			{
				Bench::Plain::FoaRotate(NumFrames, Matrix, Frames, Frames);
			}
			// Back to the first block after the last one.
			Block = Block + 1 == NumBlocks ? 0 : Block + 1;
			benchmark::DoNotOptimize(Frames);
			benchmark::ClobberMemory();
		}
	}

	// The kernel and the plain loop must agree before either is timed.
	bool SameBits(int NumFrames)
	{
		bool bSame = true;
		for (const bool bGliding : {false, true})
		{
			FRotationCase Kernel(NumFrames), Plain(NumFrames);
			// The bed reads Input and writes Output, so the two cases keep equal inputs.
			FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(Kernel.Input, Kernel.Output, End, bGliding ? Start : End);
			const Vy::Math::TMatrix<double> EndMatrix = MatrixForEuler(End);
			if (bGliding)
			{
				const Vy::Math::TMatrix<double> StartMatrix = MatrixForEuler(Start);
				Vy::Math::TMatrix<double> Step;
				for (int Row = 0; Row < 4; ++Row)
				{
					for (int Column = 0; Column < 4; ++Column)
					{
						Step.M[Row][Column] = (EndMatrix.M[Row][Column] - StartMatrix.M[Row][Column])
							/ static_cast<double>(static_cast<float>(NumFrames));
					}
				}
				Bench::Plain::FoaRotateGliding(NumFrames, StartMatrix, Step, Plain.Input.AudioBuffer.GetData(),
					Plain.Output.AudioBuffer.GetData());
			}
			else
			{
				Bench::Plain::FoaRotate(NumFrames, EndMatrix, Plain.Input.AudioBuffer.GetData(), Plain.Output.AudioBuffer.GetData());
			}
			// Compares bytes, not values: 0 and -0 count as different, while NaNs with equal bits
			// count as the same. Once one pass has failed, the result stays false.
			bSame = bSame
				&& std::memcmp(Kernel.Output.AudioBuffer.GetData(), Plain.Output.AudioBuffer.GetData(), sizeof(float) * NumFrames * 4)
					== 0;
		}
		return bSame;
	}

	void RegisterRotationBenchmarks()
	{
		using Bench::EVariant;
		for (int NumFrames : Bench::BlockSizes)
		{
			// Runs while registering, once per block size and outside any timing; the lambdas
			// carry the result with them.
			const bool bSame = SameBits(NumFrames);
			const auto Register = [NumFrames, bSame](const std::string& Name, EVariant Variant, auto Body)
			{
				// Each registration gets a case of its own, so the samples an in-place run leaves
				// behind do not reach another benchmark. The shared pointer keeps the case alive
				// until the benchmark runs.
				const auto Case = std::make_shared<FRotationCase>(NumFrames);
				Bench::Register(Name, Variant, NumFrames,
					[Case, Body, bSame](benchmark::State& State)
					{
						// A mismatch is reported on the benchmark itself instead of stopping the
						// program, so the other benchmarks still run.
						if (!bSame)
						{
							State.SkipWithError("the kernel and the plain loop give different bits");
							return;
						}
						Body(State, *Case);
					});
			};
			const std::string Block = "/block" + std::to_string(NumFrames);
			Register("rotate-in-place" + Block, EVariant::Kernel, [](benchmark::State& S, FRotationCase& C) { InPlace(S, C, true); });
			Register("rotate-in-place" + Block, EVariant::Plain, [](benchmark::State& S, FRotationCase& C) { InPlace(S, C, false); });
#if defined(SFR_BENCH_WITH_PEER)
			// The same, beside the peer's rotation without its shelf filters.
			Register("rotate-in-place/peer-rotation-only" + Block, EVariant::Kernel,
				[](benchmark::State& S, FRotationCase& C) { InPlace(S, C, true); });
#endif
			Register("rotate-bed/steady" + Block, EVariant::Kernel, [](benchmark::State& S, FRotationCase& C) { Bed(S, C, false, true); });
			Register("rotate-bed/steady" + Block, EVariant::Plain, [](benchmark::State& S, FRotationCase& C) { Bed(S, C, false, false); });
			Register("rotate-bed/gliding" + Block, EVariant::Kernel, [](benchmark::State& S, FRotationCase& C) { Bed(S, C, true, true); });
			Register("rotate-bed/gliding" + Block, EVariant::Plain, [](benchmark::State& S, FRotationCase& C) { Bed(S, C, true, false); });
			Register("copy/foa" + Block, EVariant::Kernel, [](benchmark::State& S, FRotationCase& C) { Copy(S, C); });
			// These work on the ring and need no FRotationCase, so they register directly.
			Bench::Register("copy/foa-memory" + Block, EVariant::Kernel, NumFrames,
				[NumFrames](benchmark::State& S) { FromMemory(S, NumFrames, 0); });
			Bench::Register("rotate-kernel-memory" + Block, EVariant::Kernel, NumFrames,
				[NumFrames](benchmark::State& S) { FromMemory(S, NumFrames, 1); });
			Bench::Register("rotate-kernel-memory" + Block, EVariant::Plain, NumFrames,
				[NumFrames](benchmark::State& S) { FromMemory(S, NumFrames, 2); });
		}
	}

	const Bench::FRegistrar Registrar(&RegisterRotationBenchmarks);
}
