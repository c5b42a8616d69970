// Rotation of ambisonic soundfields of every order from 0 to 5.
#pragma once

#include "AmbisonicsFormat.h"
#include "AmbisonicsSoundfieldBuffer.h"
#include "Math/Quat.h"
#include "SoundFieldRenderingApi.h"

// Conventions:
//  - Channels in ACN order (channel l·l + l + m for degree l, index m), SN3D, no Condon–Shortley
//    phase, as FSphericalHarmonicCalculator::ComputeSoundfieldChannelGains; x, y, z are channels
//    3, 1, 2 (x and y horizontal, z up).
//  - An orientation is a TQuat<double> (X, Y, Z, W) and stands for its usual rotation matrix
//    R(Q) of x, y, z: a plane wave from direction d is rotated to come from R(Q)·d. R(A ⊗ B) =
//    R(A)·R(B), the conjugate undoes Q, and Q and −Q are the same rotation.
//  - Yaw, pitch and roll each alone mean what they mean to the first-order rotation:
//    for a quaternion about one axis, the order-1 block equals
//    GenerateFirstOrderRotationMatrixGivenDegrees of Q.Euler(), the matrix of
//    RotateFirstOrderAmbisonicsBed. For any Q, the order-1 block is the transpose of
//    GenerateFirstOrderRotationMatrixGivenDegrees(−Euler.X, −Euler.Y, −Euler.Z): the first-order
//    functions compose the three rotator turns in the opposite order (see docs/Rotation.md).
//  - Sample blocks are interleaved, frame-major, NumChannels = (order + 1)² samples per frame.
//  - Bad orientations: a quaternion whose length is not 1 within 1e-4 reports
//    "IsUnitQuaternion(Rotation)" and is then used normalised; a zero one, or one with a
//    component that is not finite, is then taken as the identity.

// A listener's orientation as the decoders take it (OutputPositions.Rotation, the packet's
// Rotation; the direct decode reads it) has its axes x ahead, y to the right, z up: a turn
// about z by a positive angle turns the listener to the right, about y by a negative one looks
// up. The field's axes have y to the left. This is the same turn of the head in the field's
// axes, the mirror image across the x–z plane: (−X, Y, −Z, W). A listener so turned hears the
// field turned by its inverse, (X, −Y, Z, W): pass that to the rotator (docs/Rotation.md has
// the table of the listener's angles).
constexpr Vy::Math::TQuat<double> ListenerHeadInFieldAxes(const Vy::Math::TQuat<double>& Listener)
{
	return Vy::Math::TQuat<double>(-Listener.X, Listener.Y, -Listener.Z, Listener.W);
}

// The rotation matrix of the real spherical harmonics of degrees 0 to Order for one
// orientation. It is block-diagonal by degree: degree l mixes only its own 2l + 1 channels, by a
// (2l + 1) × (2l + 1) block. Only the blocks are stored, in double.
// Built by the recursion of J. Ivanic and K. Ruedenberg, "Rotation Matrices for Real Spherical
// Harmonics. Direct Determination by Recursion", J. Phys. Chem. 100 (1996) 6342–6347, with the
// corrections of J. Phys. Chem. A 102 (1998) 9099–9100, in double precision from the quaternion's
// 3×3 matrix. Orthonormal to about 1e-15 at order 5.
// Real-time: no allocation, no lock; any thread (an object is used by one thread at a time).
class SOUNDFIELDRENDERING_API FAmbisonicsRotationMatrix
{
public:
	static constexpr int32 MaxOrder = SoundFieldRendering::MaxAmbisonicOrder;
	// Σ (2l + 1)² over l = 0 … MaxOrder.
	static constexpr int32 MaxNumBlockElements = 286;

	// The identity of order MaxOrder.
	FAmbisonicsRotationMatrix();

	// Builds the blocks of degrees 0 to Order for Rotation. Reports "Order >= 0 && Order <= 5"
	// for another order and returns false leaving the matrix as it was; reports a bad quaternion
	// (see above), builds from what it stands for and returns false. True otherwise.
	bool Set(const Vy::Math::TQuat<double>& Rotation, int32 Order = MaxOrder);

	int32 GetOrder() const { return MatrixOrder; }
	int32 GetNumChannels() const { return SoundFieldRendering::NumChannelsOfOrder(MatrixOrder); }

	// The block of degree Degree (0 to GetOrder(); no check): (2l + 1)² doubles, row after row,
	// rows and columns m = −l … l. Rotated channel l·l + l + m = Σn Block[m][n] · channel l·l + l + n.
	const double* GetBlock(int32 Degree) const { return Blocks + BlockOffset(Degree); }

	// Element (Row, Column) of the whole (Order + 1)² matrix, ACN indices (no check): 0 where
	// Row and Column are of different degrees.
	double Get(int32 Row, int32 Column) const;

	// Offset of degree l's block among the blocks: Σ (2k + 1)² over k < l.
	static constexpr int32 BlockOffset(int32 Degree) { return Degree * (4 * Degree * Degree - 1) / 3; }

private:
	double Blocks[MaxNumBlockElements];
	int32 MatrixOrder = MaxOrder;
};

// Rotates ambisonic blocks of any order (0 to 5) from one orientation to another across the
// block, the way a turning listener or a head tracker needs it. An object rotates one stream:
// it counts the frames it has rotated, and consecutive blocks are consecutive frames of it.
//  - Within a block the orientation turns along the shortest path (slerp) from Start, at its
//    first frame, towards End: frame f of N is at fraction f / N of the way, so the last frame is
//    one frame short of End, where the next block, starting at End, goes on.
//  - The turn is cut into segments on a grid of the stream's frame index, not of the blocks:
//    segments of a power of two frames (at most MaxSegmentFrames, as long as keeps a segment's
//    turn within MaxTurnStepDegrees at the block's speed), each starting at a multiple of its
//    length. At a segment's ends the matrices are true rotations (knots); within, frame i of a
//    segment of K frames is rotated by Knot₀ + (i / K)·(Knot₁ − Knot₀), a matrix of its own for
//    every frame, so the rotation changes smoothly and no step jumps. A knot past the block's end
//    is the block's turn carried on; the next block, when it starts where this one ended, keeps
//    it, so a turn of constant speed gives the same frames whatever the block size. A block
//    that does not start where the one before ended starts its turn afresh.
//  - A linear blend stays close to a rotation for small steps: within (l·θ)²/8 per element for
//    degree l and a step of θ radians (2° at order 5: 3.8e-3), energy within twice that.
//  - Arithmetic: each knot's matrix is built in single precision from angles in double (X(α)·J·
//    X(β)·J·X(γ), Pinchon and Hoggan 2007), its elements within about 1e-6 of the exact ones;
//    Knot₁ − Knot₀ and each frame's matrix elements in single precision; each output sample is
//    the single-precision sum of its degree's products, taken in ascending channel, each product
//    and sum rounded (never fused). Channel 0 is copied.
// Real-time: never allocates (RotatePacket only when it must enlarge the output's storage),
// takes no lock, writes no log; one thread at a time per object. A segment without a turn
// builds nothing once its orientation has been seen.
class SOUNDFIELDRENDERING_API FAmbisonicsRotator
{
public:
	// The longest segment of a turn, and the most a segment turns unless it is 1 frame long.
	static constexpr int32 MaxSegmentFrames = 256;
	static constexpr double MaxTurnStepDegrees = 2.0;

	FAmbisonicsRotator();

	// Rotates NumInSamples / NumChannels whole frames of InFrames into OutFrames, which may be
	// InFrames itself (in place) but must not otherwise overlap it; trailing samples of a
	// partial frame are not written. Bad input, reported and then nothing written, false
	// returned: "IsAmbisonicChannelCount(NumChannels)" for a count that is no (order + 1)² of
	// order 0 to 5; "NumInSamples >= 0" for a negative count; "NumFrames > 0 || NumInSamples
	// == 0" for samples that make no whole frame; "NumOutSamples >= NumFrames * NumChannels"
	// for an output too short; "InFrames && OutFrames" for a null array with frames to rotate.
	// No samples at all is no fault: nothing to do, true. Bad quaternions as above
	// (reported, then used as described, false returned).
	bool Rotate(const float* InFrames, int32 NumInSamples, float* OutFrames, int32 NumOutSamples, int32 NumChannels,
		const Vy::Math::TQuat<double>& StartRotation, const Vy::Math::TQuat<double>& EndRotation);

	// Rotates the packet's samples from its PreviousRotation to its Rotation into OutputData's
	// samples. OutputData gets NumFrames × NumChannels samples (its storage grows if it must:
	// the only allocation) and the input's NumChannels; its rotations stay as they are.
	// OutputData may be InputData.
	// Bad input as Rotate, a packet with samples but no whole frame reported as "NumFrames > 0
	// || InputData.AudioBuffer.Num() == 0" (then OutputData is left untouched).
	bool RotatePacket(const FAmbisonicsSoundfieldBuffer& InputData, FAmbisonicsSoundfieldBuffer& OutputData);

private:
	bool RotateChecked(const float* InFrames, float* OutFrames, int32 NumFrames, int32 Order,
		const Vy::Math::TQuat<double>& StartRotation, const Vy::Math::TQuat<double>& EndRotation);
	void UseSteadyMatrix(const Vy::Math::TQuat<double>& Rotation, int32 Order);

	// Matrices in single precision, in the layout the rotation loop reads (which loads whole
	// vectors, up to 16 floats past the last column).
	static constexpr int32 NumColumnFloats = FAmbisonicsRotationMatrix::MaxNumBlockElements + 16;

	// The matrix of the last steady orientation.
	float SteadyMatrix[NumColumnFloats] = {};
	Vy::Math::TQuat<double> SteadyRotation;
	int32 SteadyOrder = -1;

	// The stream's frames rotated so far, and the orientation its last block ended at.
	int64 StreamFrame = 0;
	Vy::Math::TQuat<double> LastEnd;
	// The segment being rotated: frames SegmentFirst to SegmentFirst + SegmentFrames − 1, from the
	// knot of Knots[KnotIndex] to the other (SegmentFrames 0: none).
	struct FKnot
	{
		Vy::Math::TQuat<double> Rotation;
		float Matrix[NumColumnFloats] = {};
	};
	FKnot Knots[2];
	int32 KnotIndex = 0;
	int64 SegmentFirst = 0;
	int32 SegmentFrames = 0;
	int32 SegmentOrder = -1;
	// The second knot's matrix less the first's.
	float SegmentDelta[NumColumnFloats] = {};
};
