// First-order rotation of 4-sample frames: out_r = ((M[r][0]·x0 + M[r][1]·x1) + M[r][2]·x2)
// + M[r][3]·x3 in double, each out_r rounded once to float. One vector holds the four rows of a
// matrix column (4 doubles, or two halves at the baseline), each frame's samples are widened
// once and broadcast. Out is In or does not overlap it: frames are read ahead of their results
// being stored, a tile at a time.

constexpr int32 RotationTileFrames = 16;

using FColumn = TDVec<4>;

// Column c of a row-major 4×4 matrix.
FColumn MatrixColumn(const double* Matrix, int32 Column)
{
	return FColumn{Matrix[Column], Matrix[4 + Column], Matrix[8 + Column], Matrix[12 + Column]};
}

// A product of a column with a sample is exact when every element holds a float (a matrix built
// from single-precision sines and cosines): then the sum may take it by a fused multiply-add.
bool HoldsFloatsOnly(const double* Matrix)
{
	for (int32 Index = 0; Index < 16; ++Index)
	{
		if (!(static_cast<double>(static_cast<float>(Matrix[Index])) == Matrix[Index]))
		{
			return false; // also a NaN, which is never equal to itself
		}
	}
	return true;
}

template <bool bExactProducts>
FColumn AddProduct(const FColumn& Sum, const FColumn& Column, const FColumn& Sample)
{
	if constexpr (bExactProducts)
	{
		return AddExactProduct<4>(Sum, Column, Sample);
	}
	else
	{
		return Sum + Column * Sample;
	}
}

template <bool bExactProducts>
TVec<4> RotateFrame(const FColumn (&Columns)[4], const double* Samples)
{
	const TBlockSamples<4> X = SplatBlock<4>(Samples);
	FColumn Sum = Columns[0] * X.X[0];
	Sum = AddProduct<bExactProducts>(Sum, Columns[1], X.X[1]);
	Sum = AddProduct<bExactProducts>(Sum, Columns[2], X.X[2]);
	Sum = AddProduct<bExactProducts>(Sum, Columns[3], X.X[3]);
	return ToFloat<4>(Sum);
}

// Widens up to RotationTileFrames frames into Samples[frame][4].
void StageRotationFrames(int32 NumFrames, const float* In, double* Samples)
{
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		StoreVector(Samples + Frame * 4, ToDouble<4>(LoadVector<TVec<4>>(In + Frame * 4)));
	}
}

template <bool bExactProducts>
void RotateBy(int32 NumFrames, const double* Matrix, const float* In, float* Out)
{
	const FColumn Columns[4] = {
		MatrixColumn(Matrix, 0), MatrixColumn(Matrix, 1), MatrixColumn(Matrix, 2), MatrixColumn(Matrix, 3)};
	alignas(64) double Samples[RotationTileFrames * 4];
	for (int32 First = 0; First < NumFrames; First += RotationTileFrames)
	{
		const int32 NumTileFrames = NumFrames - First < RotationTileFrames ? NumFrames - First : RotationTileFrames;
		StageRotationFrames(NumTileFrames, In + static_cast<int64>(First) * 4, Samples);
		for (int32 Frame = 0; Frame < NumTileFrames; ++Frame)
		{
			StoreVector(Out + static_cast<int64>(First + Frame) * 4, RotateFrame<bExactProducts>(Columns, Samples + Frame * 4));
		}
	}
}

// Every frame by one matrix (16 doubles, row after row).
void FoaRotate(int32 NumFrames, const double* Matrix, const float* In, float* Out)
{
	if (HoldsFloatsOnly(Matrix))
	{
		RotateBy<true>(NumFrames, Matrix, In, Out);
	}
	else
	{
		RotateBy<false>(NumFrames, Matrix, In, Out);
	}
}

// Frame f by Start + f·Step, the running matrix formed by adding Step after each frame, in
// double: its elements hold no floats, so every product rounds and nothing is fused.
void FoaRotateGliding(int32 NumFrames, const double* Start, const double* Step, const float* In, float* Out)
{
	FColumn Columns[4];
	FColumn Steps[4];
	for (int32 Column = 0; Column < 4; ++Column)
	{
		Columns[Column] = MatrixColumn(Start, Column);
		Steps[Column] = MatrixColumn(Step, Column);
	}
	alignas(64) double Samples[RotationTileFrames * 4];
	for (int32 First = 0; First < NumFrames; First += RotationTileFrames)
	{
		const int32 NumTileFrames = NumFrames - First < RotationTileFrames ? NumFrames - First : RotationTileFrames;
		StageRotationFrames(NumTileFrames, In + static_cast<int64>(First) * 4, Samples);
		for (int32 Frame = 0; Frame < NumTileFrames; ++Frame)
		{
			StoreVector(Out + static_cast<int64>(First + Frame) * 4, RotateFrame<false>(Columns, Samples + Frame * 4));
#pragma GCC unroll 4
			for (int32 Column = 0; Column < 4; ++Column)
			{
				Columns[Column] = Columns[Column] + Steps[Column];
			}
		}
	}
}
